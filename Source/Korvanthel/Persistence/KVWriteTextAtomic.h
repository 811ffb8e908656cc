#pragma once

// Staged replacement of a small text file ("commit.epoch").

#include "Core/String.h"

// Writes Text as UTF-8 without byte-order mark and without a line end to Path + ".writing", flushes it to disk,
// moves it over Path (replacing it, also when read-only, without retrying) and flushes Path's folder, so a power
// cut leaves either the old or the new text. False when any step fails; Path is then as it was (a staged file
// may stay and is overwritten next time).
[[nodiscard]] bool WriteTextAtomic(const FString& Path, const FString& Text);
