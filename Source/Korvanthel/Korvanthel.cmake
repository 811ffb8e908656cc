# The game module: one static library from every source under Source/Korvanthel/, headers included as
# "Korvanthel/<Folder>/<File>.h". The executable (Source/Main.cpp) and every game test suite link this library.

file(GLOB_RECURSE KV_GAME_LIBRARY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(KorvanthelGame STATIC ${KV_GAME_LIBRARY_SOURCES})
target_include_directories(KorvanthelGame PUBLIC ${CMAKE_SOURCE_DIR}/Source)
# The engine modules the game is written against; the renderer and the launcher stay the executable's.
target_link_libraries(KorvanthelGame PUBLIC Core CoreUObject Engine Collision Movement Slate)
kv_apply_common_options(KorvanthelGame)
