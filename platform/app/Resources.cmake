# The application kit's resource readers: the resources attached to an
# executable, its string resources and its version record.
set(VIX2_APP_RESOURCE_SOURCES
	AppResources.cpp
	ElfSection.cpp
	ResourceStrings.cpp
	ResourceTable.cpp
	Resources.cpp
	VersionResource.cpp
)
