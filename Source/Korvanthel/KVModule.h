#pragma once

// The game module's one registration point: the package "/Script/Korvanthel", its classes and its saved
// structures. The start-up hook calls it before any world exists or any save is loaded; calling it again does
// nothing.

void KVRegisterModule();
