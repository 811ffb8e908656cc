#pragma once

// FJsonStreamWriter: condensed JSON written value by value, with no FJsonObject or FJsonValue in between. The text
// is the one the condensed FJsonSerializer writer gives for the same members in the same order (numbers "%.17g"
// in the "C" locale, NaN and infinities as null; strings escape only '"', '\' and controls), because both write
// numbers and strings with the same code. Commas come from the writer; the caller keeps the nesting balanced.

#include "Core/CoreTypes.h"
#include "Core/JsonTextBuffer.h"
#include "Core/String.h"

#include <string>
#include <string_view>

class FJsonStreamWriter
{
public:
	// Empties the text, keeping the buffer's storage.
	void Reset();

	void BeginObject();
	void EndObject();
	void BeginArray();
	void EndArray();
	// The key of the next object member; the member's value call follows it.
	void Key(const TCHAR* Name);
	void Number(double Value);
	void Bool(bool bValue);
	void String(const FString& Value);
	void String(const TCHAR* Value);
	// JsonText verbatim as the next value; not checked.
	void Raw(std::u16string_view JsonText);
	// A whole member: Key, then the value.
	void NumberMember(const TCHAR* Name, double Value);
	void BoolMember(const TCHAR* Name, bool bValue);
	void StringMember(const TCHAR* Name, const FString& Value);
	void StringMember(const TCHAR* Name, const TCHAR* Value);

	// The text written so far; valid until the next call that writes.
	std::u16string_view GetText() const { return Buffer.GetText(); }

private:
	// A comma when a value or a member came before at this level.
	void Separate();

	FJsonTextBuffer Buffer;
	bool bAfterValue = false; // the last thing written ends a value or a member
};
