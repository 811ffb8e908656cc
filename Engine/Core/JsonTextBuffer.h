#pragma once

// FJsonTextBuffer: the growing UTF-16 text both JSON writers write into through a cursor. Each step claims the
// most units it may write, writes them and commits how far it got, so the storage grows (doubling) only at a
// claim and no step checks for room unit by unit.

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

class FJsonTextBuffer
{
public:
	// Room for MaxUnits more units at the returned cursor.
	char16_t* Claim(size_t MaxUnits)
	{
		if (Storage.size() - Used < MaxUnits) [[unlikely]]
		{
			Grow(MaxUnits);
		}
		return Storage.data() + Used;
	}

	// The text now ends at NewEnd, a cursor inside the last claim.
	void Commit(const char16_t* NewEnd) { Used = static_cast<size_t>(NewEnd - Storage.data()); }

	void WriteUnit(char16_t Unit)
	{
		char16_t* Out = Claim(1);
		*Out = Unit;
		Commit(Out + 1);
	}

	// Empties the text, keeping the storage.
	void Reset() { Used = 0; }

	// The text written so far; valid until the next claim.
	std::u16string_view GetText() const { return std::u16string_view(Storage.data(), Used); }

	// The text taken out; the buffer is empty after it.
	std::u16string TakeText();

private:
	void Grow(size_t MaxUnits);

	std::u16string Storage; // the text in [0, Used); the rest is room
	size_t Used = 0;
};
