#include "Core/JsonSerializer.h"

#include "JsonFastReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// The parser has two paths. The fast reader (JsonSerializer_Read.cpp) reads a well-formed text in one pass over
// its own units. A text it declines goes to the checking parser here, which decides and names every fault: its
// tokeniser is nlohmann-json's SAX interface (it keeps its own explicit stack, so hostile nesting cannot overflow
// ours), and the handler below builds our value model, enforcing the depth limit, the root kind and the
// duplicate-key policy as the events arrive. Both paths read the same texts to the same values; only the
// checking parser writes error messages, so their texts and positions are the tokeniser's.

namespace
{
using FNlohmannJson = nlohmann::json;

constexpr uint32 ReplacementCodePoint = 0xFFFD;
constexpr int32 MaxNumberTokenChars = 64;      // longer number texts fall back to the library's own conversion
constexpr int NumberOverflowExceptionId = 406; // the library's "number overflow" error

// UTF-16 to UTF-8, refusing an unpaired surrogate. OutBadIndex gets the unit index of the first one.
bool Utf16ToUtf8Strict(const std::u16string& Text, std::string& OutUtf8, int32& OutBadIndex)
{
	OutUtf8.clear();
	OutUtf8.reserve(Text.size() + Text.size() / 8);
	const size_t Count = Text.size();
	for (size_t Position = 0; Position < Count; ++Position)
	{
		uint32 CodePoint = Text[Position];
		if (CodePoint < 0x80)
		{
			OutUtf8.push_back(static_cast<char>(CodePoint));
			continue;
		}
		if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)
		{
			const bool bHigh = CodePoint <= 0xDBFF;
			const bool bPaired =
				bHigh && Position + 1 < Count && Text[Position + 1] >= 0xDC00 && Text[Position + 1] <= 0xDFFF;
			if (!bPaired)
			{
				OutBadIndex = static_cast<int32>(Position);
				return false;
			}
			CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (static_cast<uint32>(Text[Position + 1]) - 0xDC00);
			++Position;
		}
		if (CodePoint < 0x800)
		{
			OutUtf8.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
			OutUtf8.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else if (CodePoint < 0x10000)
		{
			OutUtf8.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
			OutUtf8.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			OutUtf8.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else
		{
			OutUtf8.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
			OutUtf8.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
			OutUtf8.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			OutUtf8.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
	}
	return true;
}

// UTF-8 that the tokeniser has already validated, to UTF-16. Stays memory-safe on any input: a malformed or
// truncated sequence becomes U+FFFD. A UTF-8 text never needs more UTF-16 units than it has bytes.
FString Utf8ToUtf16(const std::string& Utf8)
{
	const size_t Count = Utf8.size();
	std::u16string Result(Count, u'\0');
	char16_t* Out = Result.data();
	size_t Written = 0;
	size_t Position = 0;
	while (Position < Count)
	{
		const uint8 Lead = static_cast<uint8>(Utf8[Position]);
		if (Lead < 0x80)
		{
			Out[Written++] = static_cast<char16_t>(Lead);
			++Position;
			continue;
		}
		uint32 CodePoint = 0;
		const int32 Length = JsonFastReader::DecodeUtf8Sequence(Utf8.data() + Position, Count - Position, CodePoint);
		if (Length == 0)
		{
			Out[Written++] = static_cast<char16_t>(ReplacementCodePoint);
			++Position;
			continue;
		}
		Position += static_cast<size_t>(Length);
		Written = static_cast<size_t>(JsonFastReader::WriteUtf16(CodePoint, Out + Written) - Out);
	}
	Result.resize(Written);
	return FString(std::move(Result));
}

// Builds FJsonValue trees from the tokeniser's events. Every callback returns false to stop the parse.
class FJsonBuildHandler
{
public:
	using number_integer_t = FNlohmannJson::number_integer_t;
	using number_unsigned_t = FNlohmannJson::number_unsigned_t;
	using number_float_t = FNlohmannJson::number_float_t;
	using string_t = FNlohmannJson::string_t;
	using binary_t = FNlohmannJson::binary_t;

	FJsonBuildHandler(const FJsonParseOptions& InOptions, bool bInRequireObjectRoot)
		: Options(InOptions)
		, bRequireObjectRoot(bInRequireObjectRoot)
	{
	}

	bool null() { return AddValue(FJsonValue::MakeNull()); }
	bool boolean(bool bValue) { return AddValue(FJsonValue::MakeBool(bValue)); }
	bool number_integer(number_integer_t Value) { return AddValue(FJsonValue::MakeNumber(static_cast<double>(Value))); }
	bool number_unsigned(number_unsigned_t Value)
	{
		return AddValue(FJsonValue::MakeNumber(static_cast<double>(Value)));
	}
	bool number_float(number_float_t LibraryValue, const string_t& Token)
	{
		double Value = 0.0;
		if (!ConvertNumberToken(LibraryValue, Token, Value))
		{
			return Fail(EJsonParseError::NumberOutOfRange, "Number out of range: " + Token);
		}
		return AddValue(FJsonValue::MakeNumber(Value));
	}
	bool string(string_t& Value) { return AddValue(FJsonValue::MakeString(Utf8ToUtf16(Value))); }
	bool binary(binary_t& Value) { return Fail(EJsonParseError::Syntax, "Binary values are not JSON"); }

	bool start_object(std::size_t)
	{
		if (!EnterContainer(true))
		{
			return false;
		}
		Stack.back().Object = MakeShared<FJsonObject>();
		return true;
	}
	bool key(string_t& Key)
	{
		FFrame& Top = Stack.back();
		Top.PendingKey = Utf8ToUtf16(Key);
		if (Options.bRefuseDuplicateKeys && Top.Object->HasField(Top.PendingKey))
		{
			return Fail(EJsonParseError::DuplicateKey, "Duplicate key: " + Key);
		}
		return true;
	}
	bool end_object()
	{
		TSharedPtr<FJsonObject> Object = std::move(Stack.back().Object);
		Stack.pop_back();
		return AddValue(FJsonValue::MakeObject(Object));
	}
	bool start_array(std::size_t) { return EnterContainer(false); }
	bool end_array()
	{
		FJsonValueArray Items = std::move(Stack.back().Items);
		Stack.pop_back();
		return AddValue(FJsonValue::MakeArray(std::move(Items)));
	}

	bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& Exception)
	{
		const EJsonParseError Kind =
			Exception.id == NumberOverflowExceptionId ? EJsonParseError::NumberOutOfRange : EJsonParseError::Syntax;
		return Fail(Kind, Exception.what());
	}

	EJsonParseError Error = EJsonParseError::None;
	std::string Message;
	TSharedPtr<FJsonValue> Root;

private:
	struct FFrame
	{
		bool bObject = false;
		TSharedPtr<FJsonObject> Object;
		FJsonValueArray Items;
		FString PendingKey;
	};

	bool Fail(EJsonParseError InError, std::string InMessage)
	{
		if (Error == EJsonParseError::None)
		{
			Error = InError;
			Message = std::move(InMessage);
		}
		return false;
	}

	// True for the first event of the text when it may start the root.
	bool CheckRoot(bool bObject)
	{
		if (bRootSeen)
		{
			return true;
		}
		bRootSeen = true;
		if (bRequireObjectRoot && !bObject)
		{
			return Fail(EJsonParseError::RootNotObject, "The root value is not an object");
		}
		return true;
	}

	bool EnterContainer(bool bObject)
	{
		if (!CheckRoot(bObject))
		{
			return false;
		}
		if (static_cast<int32>(Stack.size()) >= FJsonValue::MaxDepth)
		{
			return Fail(EJsonParseError::TooDeep,
				"Nesting deeper than " + std::to_string(FJsonValue::MaxDepth) + " levels");
		}
		FFrame& Frame = Stack.emplace_back();
		Frame.bObject = bObject;
		return true;
	}

	bool AddValue(TSharedRef<FJsonValue> Value)
	{
		// A container reaches here only after its start event has passed the root check.
		if (!CheckRoot(false))
		{
			return false;
		}
		if (Stack.empty())
		{
			Root = Value;
			return true;
		}
		FFrame& Top = Stack.back();
		if (Top.bObject)
		{
			Top.Object->SetField(Top.PendingKey, Value);
		}
		else
		{
			Top.Items.Add(TSharedPtr<FJsonValue>(Value));
		}
		return true;
	}

	// The tokeniser writes the locale's decimal point into the token and converts with strtod; the token is
	// converted again here with '.' in the "C" locale so the value never depends on the process locale.
	static bool ConvertNumberToken(double LibraryValue, const std::string& Token, double& OutValue)
	{
		char Buffer[MaxNumberTokenChars];
		double Value = LibraryValue;
		if (Token.size() < sizeof(Buffer))
		{
			for (size_t Position = 0; Position < Token.size(); ++Position)
			{
				const char Unit = Token[Position];
				const bool bNumberChar =
					(Unit >= '0' && Unit <= '9') || Unit == '-' || Unit == '+' || Unit == 'e' || Unit == 'E';
				Buffer[Position] = bNumberChar ? Unit : '.';
			}
			double Parsed = 0.0;
			const std::from_chars_result Result = std::from_chars(Buffer, Buffer + Token.size(), Parsed);
			if (Result.ec == std::errc() && Result.ptr == Buffer + Token.size())
			{
				Value = Parsed;
			}
		}
		if (!std::isfinite(Value))
		{
			return false;
		}
		OutValue = Value;
		return true;
	}

	const FJsonParseOptions& Options;
	const bool bRequireObjectRoot = false;
	bool bRootSeen = false;
	std::vector<FFrame> Stack;
};

bool CheckedParseUtf8(std::string_view Text, bool bRequireObjectRoot, const FJsonParseOptions& Options,
	TSharedPtr<FJsonValue>& OutValue, FJsonParseResult& OutResult)
{
	// The tokeniser takes a NUL byte for the end of the input and would accept "{}" followed by a NUL and
	// anything at all. A NUL is never valid in a JSON text (raw controls are not allowed inside strings either).
	const size_t NulPosition = Text.find('\0');
	if (NulPosition != std::string_view::npos)
	{
		OutResult.Error = EJsonParseError::Syntax;
		OutResult.Message = FString::Printf(TEXT("NUL byte at offset %lld"), static_cast<long long>(NulPosition));
		return false;
	}
	FJsonBuildHandler Handler(Options, bRequireObjectRoot);
	const char* Begin = Text.data();
	const char* End = Text.data() + Text.size();
	const bool bParsed =
		FNlohmannJson::sax_parse(Begin, End, &Handler, FNlohmannJson::input_format_t::json, true, false);
	if (!bParsed || !Handler.Root.IsValid())
	{
		OutResult.Error = Handler.Error != EJsonParseError::None ? Handler.Error : EJsonParseError::Syntax;
		OutResult.Message =
			FString::FromUtf8(Handler.Message.empty() ? std::string("Not a JSON text") : Handler.Message);
		return false;
	}
	OutValue = Handler.Root;
	return true;
}

bool ParseUtf8(std::string_view Text, bool bRequireObjectRoot, const FJsonParseOptions& Options,
	TSharedPtr<FJsonValue>& OutValue, FJsonParseResult& OutResult)
{
	return JsonFastReader::TryReadUtf8(Text, bRequireObjectRoot, Options.bRefuseDuplicateKeys, OutValue)
		|| CheckedParseUtf8(Text, bRequireObjectRoot, Options, OutValue, OutResult);
}

bool CheckSize(int64 NumUnits, const FJsonParseOptions& Options, FJsonParseResult& OutResult)
{
	if (NumUnits <= Options.MaxInputUnits)
	{
		return true;
	}
	OutResult.Error = EJsonParseError::TooLarge;
	OutResult.Message = FString::Printf(TEXT("JSON text of %lld units exceeds the limit of %lld"),
		static_cast<long long>(NumUnits), static_cast<long long>(Options.MaxInputUnits));
	return false;
}

bool ParseUtf16(const FString& Text, bool bRequireObjectRoot, const FJsonParseOptions& Options,
	TSharedPtr<FJsonValue>& OutValue, FJsonParseResult& OutResult)
{
	if (!CheckSize(Text.Len(), Options, OutResult))
	{
		return false;
	}
	if (JsonFastReader::TryReadUtf16(Text.GetStdString(), bRequireObjectRoot, Options.bRefuseDuplicateKeys, OutValue))
	{
		return true;
	}
	std::string Utf8;
	int32 BadIndex = INDEX_NONE;
	if (!Utf16ToUtf8Strict(Text.GetStdString(), Utf8, BadIndex))
	{
		OutResult.Error = EJsonParseError::InvalidEncoding;
		OutResult.Message = FString::Printf(TEXT("Unpaired UTF-16 surrogate at unit %d"), BadIndex);
		return false;
	}
	return CheckedParseUtf8(Utf8, bRequireObjectRoot, Options, OutValue, OutResult);
}

bool ToObject(const TSharedPtr<FJsonValue>& Value, TSharedPtr<FJsonObject>& OutObject)
{
	TSharedPtr<FJsonObject> Object;
	if (!Value.IsValid() || !Value->TryGetObject(Object))
	{
		return false;
	}
	OutObject = Object;
	return true;
}
} // namespace

bool FJsonSerializer::Deserialize(const FString& Text, TSharedPtr<FJsonValue>& OutValue,
	const FJsonParseOptions& Options, FJsonParseResult* OutResult)
{
	FJsonParseResult Result;
	const bool bParsed = ParseUtf16(Text, false, Options, OutValue, Result);
	if (OutResult != nullptr)
	{
		*OutResult = std::move(Result);
	}
	return bParsed;
}

bool FJsonSerializer::DeserializeObject(const FString& Text, TSharedPtr<FJsonObject>& OutObject,
	const FJsonParseOptions& Options, FJsonParseResult* OutResult)
{
	FJsonParseResult Result;
	TSharedPtr<FJsonValue> Value;
	const bool bParsed = ParseUtf16(Text, true, Options, Value, Result) && ToObject(Value, OutObject);
	if (OutResult != nullptr)
	{
		*OutResult = std::move(Result);
	}
	return bParsed;
}

bool FJsonSerializer::DeserializeUtf8(std::string_view Text, TSharedPtr<FJsonValue>& OutValue,
	const FJsonParseOptions& Options, FJsonParseResult* OutResult)
{
	FJsonParseResult Result;
	const bool bParsed = CheckSize(static_cast<int64>(Text.size()), Options, Result)
		&& ParseUtf8(Text, false, Options, OutValue, Result);
	if (OutResult != nullptr)
	{
		*OutResult = std::move(Result);
	}
	return bParsed;
}

bool FJsonSerializer::DeserializeObjectUtf8(std::string_view Text, TSharedPtr<FJsonObject>& OutObject,
	const FJsonParseOptions& Options, FJsonParseResult* OutResult)
{
	FJsonParseResult Result;
	TSharedPtr<FJsonValue> Value;
	const bool bParsed = CheckSize(static_cast<int64>(Text.size()), Options, Result)
		&& ParseUtf8(Text, true, Options, Value, Result) && ToObject(Value, OutObject);
	if (OutResult != nullptr)
	{
		*OutResult = std::move(Result);
	}
	return bParsed;
}
