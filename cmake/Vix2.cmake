# Build conventions shared by every folder: warnings, sanitizers and the
# small functions that declare libraries, tests and benchmarks.

# Four-character codes are the platform's message and type constants.
set(VIX2_WARNINGS -Wall -Wextra -Wno-multichar)

if(VIX2_SANITIZE STREQUAL "address")
	set(VIX2_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
		-fno-omit-frame-pointer)
elseif(VIX2_SANITIZE STREQUAL "thread")
	set(VIX2_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VIX2_SANITIZE STREQUAL "none")
	message(FATAL_ERROR "VIX2_SANITIZE must be none, address or thread, not '${VIX2_SANITIZE}'")
endif()
if(VIX2_SANITIZER_FLAGS)
	add_compile_options(${VIX2_SANITIZER_FLAGS} -O1)
	add_link_options(${VIX2_SANITIZER_FLAGS})
endif()

# vix2_library(name SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
function(vix2_library name)
	cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
	add_library(${name} STATIC ${ARG_SOURCES})
	target_compile_options(${name} PRIVATE ${VIX2_WARNINGS})
	target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform/include
		PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
	target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# vix2_test(name SOURCES ... DEPENDS ... [TIMEOUT seconds])
# One GoogleTest executable per tested folder; every test runs as its own
# CTest case with a timeout, and the shared main arms a watchdog that prints
# every platform thread when a test hangs.
function(vix2_test name)
	cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
	if(NOT ARG_TIMEOUT)
		set(ARG_TIMEOUT 120)
	endif()
	add_executable(${name} ${ARG_SOURCES})
	target_compile_options(${name} PRIVATE ${VIX2_WARNINGS})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
	target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vix2_server_testing vix2_test_main GTest::gtest GTest::gmock)
	gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
		PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "VIX2_DISPLAY=headless")
endfunction()

# vix2_benchmark(name SOURCES ... DEPENDS ...)
function(vix2_benchmark name)
	cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
	add_executable(${name} ${ARG_SOURCES})
	target_compile_options(${name} PRIVATE ${VIX2_WARNINGS})
	target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
	target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()

# vix2_attach_resources(target definition_file)
# Compiles a resource definition (the language is described in
# tools/rescompile/DefinitionParser.h) with vix2-rescompile and attaches the
# table to the target's executable after every link, as the non-loaded ELF
# section .vix2.resources that the application kit reads back. A change to
# the definition, or to a file it includes, relinks the target.
function(vix2_attach_resources target definition)
	get_filename_component(definition ${definition} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
	set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources)
	if(CMAKE_OBJCOPY)
		set(objcopy ${CMAKE_OBJCOPY})
	else()
		find_program(objcopy NAMES objcopy llvm-objcopy REQUIRED)
	endif()

	add_custom_command(OUTPUT ${table}
		COMMAND vix2-rescompile -d ${table}.d -o ${table} ${definition}
		DEPENDS vix2-rescompile ${definition}
		DEPFILE ${table}.d
		COMMENT "Compiling the resources of ${target}"
		VERBATIM)
	add_custom_target(${target}_resources DEPENDS ${table})
	add_dependencies(${target} ${target}_resources)
	set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${table})
	add_custom_command(TARGET ${target} POST_BUILD
		COMMAND ${objcopy} --add-section .vix2.resources=${table}
			--set-section-flags .vix2.resources=readonly,contents $<TARGET_FILE:${target}>
		VERBATIM)
endfunction()
