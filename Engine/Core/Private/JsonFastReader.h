#pragma once

// The fast path of the JSON parser: one pass over UTF-8 bytes or UTF-16 units straight into the value model.
// It accepts only texts the checking parser accepts, and reads them to the same values; any other text (every
// fault included) it declines, leaving the output untouched, so the checking parser can name the fault.

#include "Core/CoreTypes.h"
#include "Core/JsonValue.h"
#include "Core/SharedPointer.h"

#include <string_view>

namespace JsonFastReader
{
// True with OutValue set when Text is one JSON text read under these rules (and, with bRequireObjectRoot, its
// root is an object); false with OutValue untouched for anything else. No size limit is checked here.
[[nodiscard]] bool TryReadUtf8(std::string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue);
[[nodiscard]] bool TryReadUtf16(std::u16string_view Text, bool bRequireObjectRoot, bool bRefuseDuplicateKeys,
	TSharedPtr<FJsonValue>& OutValue);
} // namespace JsonFastReader
