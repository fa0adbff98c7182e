# The application kit's resource readers: the resources attached to an
# executable, its string resources, its version record and the application
# file information built on them.
set(VIX2_APP_RESOURCE_SOURCES
	AppFileInfo.cpp
	AppResources.cpp
	ElfSection.cpp
	ResourceStrings.cpp
	ResourceTable.cpp
	Resources.cpp
	VersionResource.cpp
)
