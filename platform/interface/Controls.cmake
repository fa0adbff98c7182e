# The controls, menus and alerts of the Interface Kit.
target_sources(platform_interface PRIVATE
	${CMAKE_CURRENT_LIST_DIR}/Alert.cpp
	${CMAKE_CURRENT_LIST_DIR}/AlertView.cpp
	${CMAKE_CURRENT_LIST_DIR}/Button.cpp
	${CMAKE_CURRENT_LIST_DIR}/CheckBox.cpp
	${CMAKE_CURRENT_LIST_DIR}/Control.cpp
	${CMAKE_CURRENT_LIST_DIR}/ControlLook.cpp
	${CMAKE_CURRENT_LIST_DIR}/Invoker.cpp
	${CMAKE_CURRENT_LIST_DIR}/Menu.cpp
	${CMAKE_CURRENT_LIST_DIR}/MenuBar.cpp
	${CMAKE_CURRENT_LIST_DIR}/MenuField.cpp
	${CMAKE_CURRENT_LIST_DIR}/MenuItem.cpp
	${CMAKE_CURRENT_LIST_DIR}/MenuMetrics.cpp
	${CMAKE_CURRENT_LIST_DIR}/MenuWindow.cpp
	${CMAKE_CURRENT_LIST_DIR}/ModalWait.cpp
	${CMAKE_CURRENT_LIST_DIR}/PopUpMenu.cpp
	${CMAKE_CURRENT_LIST_DIR}/ScrollBar.cpp
	${CMAKE_CURRENT_LIST_DIR}/ScrollView.cpp
	${CMAKE_CURRENT_LIST_DIR}/Slider.cpp
	${CMAKE_CURRENT_LIST_DIR}/StringView.cpp
	${CMAKE_CURRENT_LIST_DIR}/TabView.cpp
)
