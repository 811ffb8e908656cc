#pragma once

// The fast path of the JSON parser: one pass over UTF-8 bytes or UTF-16 units straight into the value model.
// It accepts only texts the checking parser accepts, and reads them to the same values; any other text (every
// fault included) it declines, leaving the output untouched, so the checking parser can name the fault.

#include "Core/CoreTypes.h"
#include "Core/JsonValue.h"
#include "Core/SharedPointer.h"

#include <cstddef>
#include <string_view>

namespace JsonFastReader
{
// True with OutValue set when Text is one JSON text read under these rules (and, with bRequireObjectRoot, its
// root is an object); false with OutValue untouched for anything else. No size limit is checked here.
[[nodiscard]] bool TryReadUtf8(std::string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue);
[[nodiscard]] bool TryReadUtf16(std::u16string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue);

// Shared with the checking parser's conversion of strings.
// The length of the well-formed UTF-8 sequence of 2 to 4 bytes at Bytes (no overlong form, no surrogate, nothing
// above U+10FFFF), of which at most Available bytes are read, with OutCodePoint set; 0 for anything else.
[[nodiscard]] int32 DecodeUtf8Sequence(const char* Bytes, size_t Available, uint32& OutCodePoint);
// Writes CodePoint as one unit or a surrogate pair at Out; returns the end.
char16_t* WriteUtf16(uint32 CodePoint, char16_t* Out);
} // namespace JsonFastReader
