# The default theme that builds views from parameter webs.
target_sources(platform_media PRIVATE
	${CMAKE_CURRENT_LIST_DIR}/DefaultMediaTheme.cpp
	${CMAKE_CURRENT_LIST_DIR}/MediaTheme.cpp
	${CMAKE_CURRENT_LIST_DIR}/ThemePanelView.cpp
	${CMAKE_CURRENT_LIST_DIR}/ThemeSlider.cpp
	${CMAKE_CURRENT_LIST_DIR}/ThemeTabView.cpp
)
