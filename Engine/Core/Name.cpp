#include "Core/Name.h"

#include "Core/Array.h"

#include <mutex>
#include <unordered_map>

namespace
{
struct FNameKeyHasher
{
	size_t operator()(const std::u16string& Folded) const { return GetTypeHash(FString(Folded)); }
};

// The process-wide table of name entries. Entry 0 is "None". Guarded by a mutex because names may be made
// from any thread that logs; the game itself runs on one thread.
class FNameTable
{
public:
	static FNameTable& Get()
	{
		static FNameTable Table;
		return Table;
	}

	int32 FindOrAdd(const std::u16string& Text)
	{
		std::u16string Folded = Text;
		for (char16_t& Unit : Folded)
		{
			Unit = FChar::ToLower(Unit);
		}
		std::lock_guard<std::mutex> Lock(Mutex);
		const auto It = IndexByFolded.find(Folded);
		if (It != IndexByFolded.end())
		{
			return It->second;
		}
		const int32 Index = static_cast<int32>(Entries.size());
		Entries.push_back(Text);
		IndexByFolded.emplace(std::move(Folded), Index);
		return Index;
	}

	std::u16string GetText(int32 Index)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return Index >= 0 && static_cast<size_t>(Index) < Entries.size() ? Entries[static_cast<size_t>(Index)]
																		 : std::u16string(u"None");
	}

private:
	FNameTable()
	{
		Entries.push_back(u"None");
		IndexByFolded.emplace(u"none", 0);
	}

	std::mutex Mutex;
	std::vector<std::u16string> Entries;
	std::unordered_map<std::u16string, int32, FNameKeyHasher> IndexByFolded;
};

constexpr int32 MaxSuffixDigits = 9; // keeps the stored number inside int32

// Splits "Base_123" into base and number + 1. A suffix with a leading zero ("_07"), an empty base or
// too many digits stays part of the text, so the name prints back exactly as given.
void SplitNumber(const std::u16string& Text, std::u16string& OutBase, int32& OutNumber)
{
	OutBase = Text;
	OutNumber = 0;
	const size_t Underscore = Text.rfind(u'_');
	if (Underscore == std::u16string::npos || Underscore == 0 || Underscore + 1 >= Text.size())
	{
		return;
	}
	const size_t DigitCount = Text.size() - Underscore - 1;
	if (DigitCount > MaxSuffixDigits || (Text[Underscore + 1] == u'0' && DigitCount > 1))
	{
		return;
	}
	int64 Value = 0;
	for (size_t Index = Underscore + 1; Index < Text.size(); ++Index)
	{
		if (!FChar::IsDigit(Text[Index]))
		{
			return;
		}
		Value = Value * 10 + (Text[Index] - u'0');
	}
	OutBase = Text.substr(0, Underscore);
	OutNumber = static_cast<int32>(Value + 1);
}
} // namespace

FName::FName(const TCHAR* Text)
	: FName(FString(Text))
{
}

FName::FName(const FString& Text)
{
	if (Text.IsEmpty())
	{
		return;
	}
	std::u16string Base;
	SplitNumber(Text.GetStdString(), Base, Number);
	Index = FNameTable::Get().FindOrAdd(Base);
}

FName::FName(const FName& Base, int32 InNumber)
	: Index(Base.Index)
	, Number(InNumber < 0 ? 0 : InNumber)
{
}

FString FName::ToString() const
{
	FString Text(FNameTable::Get().GetText(Index));
	if (Number > 0)
	{
		Text += FString::Printf(TEXT("_%d"), Number - 1);
	}
	return Text;
}

FString FName::GetPlainNameString() const
{
	return FString(FNameTable::Get().GetText(Index));
}

bool FName::LexicalLess(const FName& Other) const
{
	return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase) < 0;
}

uint32 GetTypeHash(const FName& Name)
{
	return HashCombine(static_cast<uint32>(Name.GetComparisonIndex()), static_cast<uint32>(Name.GetNumber()));
}
