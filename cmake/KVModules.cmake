# Helpers that give every engine module, game folder, test suite and benchmark the same shape.
# Sources are collected from the folder (and its Private/ folder) so adding a file needs no CMake edit.

set(KV_COMMON_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

function(kv_apply_common_options Target)
	target_compile_options(${Target} PRIVATE ${KV_COMMON_WARNINGS})
	if(KV_WARNINGS_AS_ERRORS)
		target_compile_options(${Target} PRIVATE -Werror)
	endif()
	if(KV_SANITIZE)
		target_compile_options(${Target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
		target_link_options(${Target} PUBLIC -fsanitize=address,undefined)
	endif()
	if(KV_FUZZ)
		target_compile_options(${Target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined)
		target_link_options(${Target} PUBLIC -fsanitize=address,undefined)
	endif()
endfunction()

# kv_add_module(Name FOLDER dir [DEPS targets...] [PRIVATE_DEPS targets...])
# A static library from dir/*.cpp and dir/Private/*.cpp; headers are included root-relative.
function(kv_add_module Name)
	cmake_parse_arguments(ARG "" "FOLDER;INCLUDE_ROOT" "DEPS;PRIVATE_DEPS" ${ARGN})
	file(GLOB_RECURSE Sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
	add_library(${Name} STATIC ${Sources})
	target_include_directories(${Name} PUBLIC ${ARG_INCLUDE_ROOT})
	if(EXISTS ${ARG_FOLDER}/Private)
		target_include_directories(${Name} PRIVATE ${ARG_FOLDER}/Private)
	endif()
	target_link_libraries(${Name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
	kv_apply_common_options(${Name})
endfunction()

# kv_add_test_suite(Name FOLDER dir LIBS targets...)
# One GoogleTest program from dir/*.cpp; each test becomes a ctest entry.
function(kv_add_test_suite Name)
	cmake_parse_arguments(ARG "" "FOLDER" "LIBS" ${ARGN})
	file(GLOB_RECURSE Sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
	if(NOT Sources)
		return()
	endif()
	add_executable(${Name} ${Sources})
	target_link_libraries(${Name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
	target_include_directories(${Name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests)
	kv_apply_common_options(${Name})
	gtest_discover_tests(${Name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
		ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endfunction()

# kv_add_launch_tests(Prefix Target [SAVE_FOLDER_SWITCH switch])
# The two smoke runs every executable gets: <Prefix>.HeadlessQuit (no GL, five frames) and <Prefix>.OffscreenQuit
# (GL without a window, three frames), each passing when the engine reports the normal quit after its frames.
# With SAVE_FOLDER_SWITCH, each run gets "<switch><build>/SmokeSaves/<run>" so it keeps its files under the build.
function(kv_add_launch_tests Prefix Target)
	cmake_parse_arguments(ARG "" "SAVE_FOLDER_SWITCH" "" ${ARGN})
	set(HeadlessArgs -NoRender -Unpaced -ExitAfterFrames=5)
	set(OffscreenArgs -Offscreen -Unpaced -ResX=320 -ResY=180 -ExitAfterFrames=3)
	if(ARG_SAVE_FOLDER_SWITCH)
		list(APPEND HeadlessArgs ${ARG_SAVE_FOLDER_SWITCH}${CMAKE_CURRENT_BINARY_DIR}/SmokeSaves/Headless)
		list(APPEND OffscreenArgs ${ARG_SAVE_FOLDER_SWITCH}${CMAKE_CURRENT_BINARY_DIR}/SmokeSaves/Offscreen)
	endif()
	add_test(NAME ${Prefix}.HeadlessQuit COMMAND ${Target} ${HeadlessArgs})
	set_tests_properties(${Prefix}.HeadlessQuit PROPERTIES LABELS launch ENVIRONMENT "SDL_AUDIODRIVER=dummy"
		TIMEOUT 60 PASS_REGULAR_EXPRESSION "Engine shutting down after 5 frames")
	add_test(NAME ${Prefix}.OffscreenQuit COMMAND ${Target} ${OffscreenArgs})
	set_tests_properties(${Prefix}.OffscreenQuit PROPERTIES LABELS launch
		ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen"
		TIMEOUT 60 PASS_REGULAR_EXPRESSION "Engine shutting down after 3 frames")
endfunction()
