# The game module: one static library from every source under Source/Korvanthel/, headers included as
# "Korvanthel/<Folder>/<File>.h". The executable (Engine/Launch) and every game test suite link this library.

file(GLOB_RECURSE KV_GAME_LIBRARY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(KorvanthelGame STATIC ${KV_GAME_LIBRARY_SOURCES})
target_include_directories(KorvanthelGame PUBLIC ${CMAKE_SOURCE_DIR}/Source)
target_link_libraries(KorvanthelGame PUBLIC Core)

# Engine modules above Core are linked as they come into being; Launch holds main() and links the game instead.
foreach(KV_GAME_ENGINE_MODULE CoreUObject Engine Collision Movement Render Slate)
	if(TARGET ${KV_GAME_ENGINE_MODULE})
		target_link_libraries(KorvanthelGame PUBLIC ${KV_GAME_ENGINE_MODULE})
	endif()
endforeach()

kv_apply_common_options(KorvanthelGame)
