/*
 * Turns profiles and check results into evidence on disk and short fingerprints. JSON passes
 * through WriteJsonFile and ReadJsonFile, and a failed evidence write is logged under one marker
 * by LogEvidenceFailed. Both fingerprints share a path: PayloadBlob duplicates and normalises the
 * profile, then CrcAfterHeader hashes what follows the header. ReadCommitEpoch splits its text by
 * hand and passes the middle part to LeadingInteger. No state is kept between calls.
 */
#include "Korvanthel/Automation/KVHarness.h"

#include "Core/Array.h"
#include "Core/Crc.h"
#include "Core/FileHelper.h"
#include "Core/JsonSerializer.h"
#include "Core/Logging.h"
#include "Core/Paths.h"
#include "CoreUObject/SaveGameSystem.h"
#include "Engine/GameEngine.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVGameInstance.h"

#include <limits>

namespace
{
constexpr const TCHAR* EmptyObjectText = TEXT("{}");
constexpr const TCHAR* InventoryFilePrefix = TEXT("arc-inventory-");

void LogEvidenceFailed(const FString& Path)
{
	UE_LOG(LogTemp, Error, TEXT("KRVL_EVIDENCE_FAILED %s"), *Path);
}

bool IsEpochSeparator(TCHAR Char)
{
	return Char == TEXT(' ') || Char == TEXT('\t') || Char == TEXT('\r') || Char == TEXT('\n');
}

// wcstoll's reading of a part that holds no blank: an optional sign, then the leading decimal digits.
int64 LeadingInteger(const FString& Part)
{
	int32 Index = 0;
	bool bNegative = false;
	if (Index < Part.Len() && (Part[Index] == TEXT('+') || Part[Index] == TEXT('-')))
	{
		bNegative = Part[Index] == TEXT('-');
		++Index;
	}
	// Accumulated negatively, so that the most negative value fits.
	int64 Value = 0;
	bool bSaturated = false;
	for (; Index < Part.Len() && Part[Index] >= TEXT('0') && Part[Index] <= TEXT('9'); ++Index)
	{
		const int64 Digit = Part[Index] - TEXT('0');
		// The limit is tested before the multiplication, because signed overflow is undefined.
		// With Value at -922337203685477580, a digit 8 gives a limit of -922337203685477580 and is
		// accepted, landing exactly on the minimum; a digit 9 gives -922337203685477579 and
		// saturates.
		if (Value < (std::numeric_limits<int64>::min() + Digit) / 10)
		{
			bSaturated = true;
			// The remaining digits are still consumed, but bSaturated alone now decides the
			// result.
			continue;
		}
		Value = Value * 10 - Digit;
	}
	if (bSaturated)
	{
		return bNegative ? std::numeric_limits<int64>::min() : std::numeric_limits<int64>::max();
	}
	if (!bNegative)
	{
		// An unsigned "9223372036854775808" reaches the minimum without setting bSaturated, and
		// its negation would overflow, so it is clamped to the maximum here.
		return Value == std::numeric_limits<int64>::min() ? std::numeric_limits<int64>::max() : -Value;
	}
	return Value;
}

// The save-game blob of a duplicate of Profile with the save counters zeroed, the run reset when asked.
bool PayloadBlob(const UKVProfile* Profile, bool bResetRun, UObject* Outer, TArray<uint8>& OutBlob)
{
	// The counters are cleared on a duplicate, so the live profile keeps its own. Two profiles
	// that differ only in these counters then give the same payload.
	UKVProfile* const Duplicate = DuplicateProfile(Profile, Outer);
	if (Duplicate == nullptr)
	{
		return false;
	}
	Duplicate->Sequence = 0;
	Duplicate->CriticalEpoch = 0;
	Duplicate->MaxObservedUtc = 0.0;
	if (bResetRun)
	{
		Duplicate->Run = FKVRun();
	}
	return FSaveGameSystem::SaveGameToMemory(Duplicate, OutBlob);
}

uint32 CrcAfterHeader(const TArray<uint8>& Blob)
{
	FSaveGameHeader Header;
	// The size test keeps the length passed to the CRC from going negative. The 0 returned here is
	// also a possible CRC, so callers cannot tell the two apart.
	if (!FSaveGameSystem::ReadHeader(Blob, Header) || Header.HeaderSizeBytes > Blob.Num())
	{
		return 0;
	}
	return FCrc::MemCrc32(Blob.GetData() + Header.HeaderSizeBytes, Blob.Num() - Header.HeaderSizeBytes);
}
} // namespace

bool WriteJsonFile(const FString& Path, const TSharedPtr<FJsonObject>& Object, EEncodingOptions Encoding)
{
	FString Text;
	if (!Object.IsValid())
	{
		Text = EmptyObjectText;
	}
	else if (!FJsonSerializer::Serialize(*Object, Text, EJsonPrintStyle::Pretty))
	{
		LogEvidenceFailed(Path);
		return false;
	}
	if (!FFileHelper::SaveStringToFile(Text, Path, Encoding))
	{
		LogEvidenceFailed(Path);
		return false;
	}
	return true;
}

TSharedPtr<FJsonObject> ReadJsonFile(const FString& Path)
{
	FString Text;
	TSharedPtr<FJsonObject> Object;
	if (!FFileHelper::LoadFileToStringCapped(Text, Path, KVMaxEvidenceReadBytes)
		|| !FJsonSerializer::DeserializeObject(Text, Object))
	{
		// A new null pointer is returned, so nothing a failed parse may have left in Object
		// reaches the caller.
		return TSharedPtr<FJsonObject>();
	}
	return Object;
}

void TakeEvidenceScreenshot(UGameEngine* Engine, const FString& EvidenceFolder, const FString& Name)
{
	if (Engine != nullptr)
	{
		Engine->RequestScreenshot(EvidenceFolder + TEXT("/") + Name + TEXT(".png"));
	}
}

void RequestAutomationExit(UGameEngine* Engine)
{
	if (Engine != nullptr)
	{
		Engine->RequestExit();
	}
}

int64 ReadCommitEpoch(const UKVGameInstance* Store)
{
	FString Path;
	FString Text;
	if (Store == nullptr || !Store->MakeProfilePath(KVCommitEpochFileName, Path)
		|| !FFileHelper::LoadFileToStringCapped(Text, Path, KVMaxEvidenceReadBytes))
	{
		return -1;
	}
	TArray<FString> Parts;
	FString Part;
	// Runs one step past the last character so that a final part without a trailing separator is
	// still added. The length test comes first in the condition below, which keeps
	// Text[Text.Len()] from being read.
	for (int32 Index = 0; Index <= Text.Len(); ++Index)
	{
		if (Index == Text.Len() || IsEpochSeparator(Text[Index]))
		{
			if (!Part.IsEmpty())
			{
				Parts.Add(Part);
				Part.Empty();
			}
			continue;
		}
		Part.AppendChar(Text[Index]);
	}
	// "7 42 9" yields 42 and "7 x 9" yields 0, while "7 42" has two parts and yields -1.
	return Parts.Num() == 3 ? LeadingInteger(Parts[1]) : -1;
}

FString SafeFileNamePart(const FString& Value)
{
	FString Safe;
	for (int32 Index = 0; Index < Value.Len(); ++Index)
	{
		const TCHAR Char = Value[Index];
		const bool bPlain = (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('a') && Char <= TEXT('z'))
			|| (Char >= TEXT('0') && Char <= TEXT('9')) || Char == TEXT('_') || Char == TEXT('-');
		// One character is written for each one read, so the length is kept, but different labels
		// can meet: "a/b" and "a.b" both become "a_b".
		Safe.AppendChar(bPlain ? Char : TEXT('_'));
	}
	return Safe;
}

uint32 ProfilePayloadCrc(const UKVProfile* Profile, bool bResetRun, UObject* Outer)
{
	TArray<uint8> Blob;
	return PayloadBlob(Profile, bResetRun, Outer, Blob) ? CrcAfterHeader(Blob) : 0;
}

FString InventoryFingerprint(UKVGameInstance* Running, const FString& Label)
{
	TArray<uint8> Blob;
	if (Running == nullptr || !PayloadBlob(Running->Profile.Get(), true, Running, Blob))
	{
		return FString::Printf(TEXT("%08X"), 0u);
	}
	FString Path;
	const FString FileName = FString(InventoryFilePrefix) + SafeFileNamePart(Label) + TEXT(".bin");
	if (!Running->MakeProfilePath(FPaths::Combine(KVEvidenceFolderPart, FileName), Path)
		|| !FFileHelper::SaveArrayToFile(Blob, Path))
	{
		// Path is still empty when no profile path could be made, so the bare file name is logged
		// instead. The fingerprint below is returned either way.
		LogEvidenceFailed(Path.IsEmpty() ? FileName : Path);
	}
	return FString::Printf(TEXT("%08X"), CrcAfterHeader(Blob));
}
