/*
 * Growth and hand-over of the text; both rely on Used marking where the text ends.
 */
#include "Core/JsonTextBuffer.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr size_t InitialUnits = 1024;
}

std::u16string FJsonTextBuffer::TakeText()
{
	// Drops the unused room past Used, which would otherwise leave with the text.
	Storage.resize(Used);
	Used = 0;
	return std::move(Storage);
}

void FJsonTextBuffer::Grow(size_t MaxUnits)
{
	Storage.resize(std::max({Storage.size() * 2, Used + MaxUnits, InitialUnits}));
}
