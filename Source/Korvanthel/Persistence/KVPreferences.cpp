/*
 * Turns preferences JSON into an FKVPreferences record and back. Loading passes from LoadFromFile
 * through ReadFromBytes to ReadFromText, which reads the required numbers as doubles, checks them
 * and only then narrows them into a fresh record. The key bindings are read last, and the finished
 * record is moved to the caller in one step, so a refusal at any stage leaves the caller's record
 * as it was. ToJsonText goes the other way and checks only that there is one key per action; value
 * ranges are enforced on reading.
 */
#include "Korvanthel/Persistence/KVPreferences.h"

#include "Core/FileHelper.h"
#include "Core/JsonObject.h"
#include "Core/JsonSerializer.h"
#include "Core/MathUtility.h"

#include <cmath>

namespace
{
// The ranges the reader accepts before the video tuple is matched against the allowed ones.
constexpr double MaxWidthPixels = 1920.0;
constexpr double MaxHeightPixels = 1080.0;
constexpr double MaxWindowMode = 2.0;
constexpr double MaxQualityLevel = 3.0;
constexpr double MaxFrameRate = 240.0;

bool IsWithin(double Value, double MinValue, double MaxValue)
{
	// Both bounds count as inside, so a volume of exactly 0 or 1 passes.
	return FMath::IsFinite(Value) && Value >= MinValue && Value <= MaxValue;
}

bool IsWhole(double Value)
{
	// Infinity equals its own floor, so the finite test is what refuses it. 60.0 passes and 59.94
	// does not; negative whole numbers pass too, which is why callers also check the range.
	return FMath::IsFinite(Value) && std::floor(Value) == Value;
}

// An optional whole number: absent leaves OutValue as it is; present must be a finite whole number in range.
bool ReadOptionalWhole(const FJsonObject& Root, const TCHAR* Key, int32 MaxValue, int32& OutValue)
{
	const TSharedPtr<FJsonValue> Field = Root.TryGetField(Key);
	// Absence is settled first, so a failed number read further down can only mean a member that
	// is present but unusable.
	if (!Field)
	{
		return true;
	}
	double Number = 0.0;
	if (!Root.TryGetNumberField(Key, Number) || !IsWhole(Number) || !IsWithin(Number, 0.0, MaxValue))
	{
		return false;
	}
	// The value is whole and within 0..MaxValue here, so the cast loses nothing and cannot
	// overflow.
	OutValue = static_cast<int32>(Number);
	return true;
}

// An optional boolean: absent leaves bOutValue as it is; present must be a boolean.
bool ReadOptionalBool(const FJsonObject& Root, const TCHAR* Key, bool& bOutValue)
{
	if (!Root.HasField(Key))
	{
		return true;
	}
	return Root.TryGetBoolField(Key, bOutValue);
}

// The sixteen bindings of "keys", in binding order: each a known key name of at most 64 units that the filter
// allows for its action and that no lower action already took. Members for other names are ignored.
bool ReadKeys(const FJsonObject& Root, TArray<FKey>& OutKeys)
{
	TSharedPtr<FJsonObject> KeysObject;
	if (!Root.TryGetObjectField(TEXT("keys"), KeysObject))
	{
		return false;
	}
	const TArray<FName>& Actions = GetBindableActions();
	// Collected in a local array, so a refusal halfway through leaves OutKeys untouched.
	TArray<FKey> Keys;
	Keys.Reserve(KVKeyBindings::ActionCount);
	for (int32 Index = 0; Index < KVKeyBindings::ActionCount; ++Index)
	{
		FString KeyName;
		if (!KeysObject->TryGetStringField(Actions[Index].ToString(), KeyName)
			|| KeyName.Len() > KVKeyBindings::MaxKeyNameChars)
		{
			return false;
		}
		const FKey Key = KVKeyBindings::FindKeyByName(KeyName);
		// Keys holds the bindings of the lower indexes at this point, so at index 5 the search
		// covers actions 0 to 4 and the second holder of a repeated key is the one that fails.
		if (!IsKeyAllowedForAction(Index, Key) || Keys.Contains(Key))
		{
			return false;
		}
		Keys.Add(Key);
	}
	// With NextTarget on the up step its mappings also take the down step, so no other action may hold it.
	if (Keys[KVKeyBindings::NextTargetIndex] == EKeys::MouseScrollUp && Keys.Contains(EKeys::MouseScrollDown))
	{
		return false;
	}
	OutKeys = std::move(Keys);
	return true;
}

bool ReadFromText(const FString& Text, FKVPreferences& OutPreferences)
{
	FJsonParseOptions Options;
	// The byte limit also serves as the limit in text units: valid UTF-8 never decodes to more
	// UTF-16 units than it has bytes, so a file that passed the size check is not refused here for
	// its length.
	Options.MaxInputUnits = FKVPreferences::MaxFileBytes;
	// A member given twice is not a file this game wrote; which of the two values would count is a guess.
	Options.bRefuseDuplicateKeys = true;
	TSharedPtr<FJsonObject> RootPointer;
	if (!FJsonSerializer::DeserializeObject(Text, RootPointer, Options) || !RootPointer)
	{
		return false;
	}
	const FJsonObject& Root = *RootPointer;

	double Schema = 0.0;
	// Compared as a double without rounding, so 1.5 does not pass for schema 1.
	if (!Root.TryGetNumberField(TEXT("schema"), Schema) || Schema != FKVPreferences::SchemaVersion)
	{
		return false;
	}

	double Sensitivity = 0.0;
	double Master = 0.0;
	double Effects = 0.0;
	double TextScale = 0.0;
	bool bInvertY = false;
	bool bReducedMotion = false;
	double Width = 0.0;
	double Height = 0.0;
	double Mode = 0.0;
	double Quality = 0.0;
	double Fps = 0.0;
	// These eleven members are required. A missing one refuses the file instead of falling back to
	// a default, unlike the optional members read further down.
	if (!Root.TryGetNumberField(TEXT("sensitivity"), Sensitivity) || !Root.TryGetNumberField(TEXT("master"), Master)
		|| !Root.TryGetNumberField(TEXT("effects"), Effects) || !Root.TryGetNumberField(TEXT("textScale"), TextScale)
		|| !Root.TryGetBoolField(TEXT("invertY"), bInvertY)
		|| !Root.TryGetBoolField(TEXT("reducedMotion"), bReducedMotion) || !Root.TryGetNumberField(TEXT("width"), Width)
		|| !Root.TryGetNumberField(TEXT("height"), Height) || !Root.TryGetNumberField(TEXT("mode"), Mode)
		|| !Root.TryGetNumberField(TEXT("quality"), Quality) || !Root.TryGetNumberField(TEXT("fps"), Fps))
	{
		return false;
	}

	// Checked before narrowing to float: 1.300000001 is refused here, although as a float it would
	// round to 1.3f, which lies just below the bound.
	if (!IsWithin(Sensitivity, FKVPreferences::MinSensitivity, FKVPreferences::MaxSensitivity)
		|| !IsWithin(Master, 0.0, 1.0) || !IsWithin(Effects, 0.0, 1.0)
		|| !IsWithin(TextScale, FKVPreferences::MinTextScale, FKVPreferences::MaxTextScale))
	{
		return false;
	}
	// Without this test the integer casts below would silently cut a width of 1280.5 to 1280.
	if (!IsWhole(Width) || !IsWhole(Height) || !IsWhole(Mode) || !IsWhole(Quality) || !IsWhole(Fps))
	{
		return false;
	}
	// Keeps each number well inside int32, where the casts below are defined. Whether the five
	// values are allowed together is decided later by IsAllowed.
	if (!IsWithin(Width, 1.0, MaxWidthPixels) || !IsWithin(Height, 1.0, MaxHeightPixels)
		|| !IsWithin(Mode, 0.0, MaxWindowMode) || !IsWithin(Quality, 0.0, MaxQualityLevel)
		|| !IsWithin(Fps, 0.0, MaxFrameRate))
	{
		return false;
	}

	// Optional members start from the defaults, whatever the record being replaced held.
	FKVPreferences Record = FKVPreferences::Defaults();
	// Read through an int32 because ReadOptionalWhole writes one, while the field is a uint8. The
	// maximum of 31 makes the later narrowing exact.
	int32 DismissedHints = 0;
	if (!ReadOptionalBool(Root, TEXT("aimToggle"), Record.AimToggle)
		|| !ReadOptionalWhole(Root, TEXT("dismissedHints"), FKVPreferences::MaxDismissedHints, DismissedHints)
		|| !ReadOptionalWhole(Root, TEXT("routeVariant"), FKVPreferences::MaxRouteVariant, Record.RouteVariant)
		|| !ReadOptionalBool(Root, TEXT("technicalSamples"), Record.TechnicalSamples))
	{
		return false;
	}
	Record.DismissedHints = static_cast<uint8>(DismissedHints);

	Record.Sensitivity = static_cast<float>(Sensitivity);
	Record.MasterVolume = static_cast<float>(Master);
	Record.EffectsVolume = static_cast<float>(Effects);
	Record.TextScale = static_cast<float>(TextScale);
	Record.InvertY = bInvertY;
	Record.ReducedMotion = bReducedMotion;
	Record.Video.Width = static_cast<int32>(Width);
	Record.Video.Height = static_cast<int32>(Height);
	Record.Video.Mode = static_cast<int32>(Mode);
	Record.Video.Quality = static_cast<int32>(Quality);
	Record.Video.Fps = static_cast<int32>(Fps);
	// Has to follow the casts, since it judges the stored tuple as a whole; values that are each
	// in range can still be refused as a combination.
	if (!Record.Video.IsAllowed())
	{
		return false;
	}

	// Replaces the default bindings that Record started with. A file without "keys" is refused,
	// not completed from those defaults.
	if (!ReadKeys(Root, Record.Keys))
	{
		return false;
	}
	OutPreferences = std::move(Record);
	return true;
}
} // namespace

FKVPreferences FKVPreferences::Defaults()
{
	// The values come from the member initialisers in the header, so changing one there also
	// changes what an absent optional member reads as.
	return FKVPreferences();
}

// A missing file, one over the limit and one with bad content all return false, so the caller
// cannot tell them apart from the result.
bool FKVPreferences::LoadFromFile(const FString& Path, FKVPreferences& OutPreferences)
{
	TArray<uint8> Bytes;
	if (!FFileHelper::LoadFileToArrayCapped(Bytes, Path, MaxFileBytes))
	{
		return false;
	}
	return ReadFromBytes(Bytes.GetData(), Bytes.Num(), OutPreferences);
}

bool FKVPreferences::ReadFromBytes(const uint8* Data, int64 NumBytes, FKVPreferences& OutPreferences)
{
	// A null pointer is accepted only with a length of zero. Such an empty buffer is still refused
	// further on, because empty text holds no JSON object.
	if (NumBytes < 0 || NumBytes > MaxFileBytes || (Data == nullptr && NumBytes > 0))
	{
		return false;
	}
	return ReadFromText(FFileHelper::BufferToString(Data, NumBytes), OutPreferences);
}

bool FKVPreferences::ToJsonText(FString& OutText) const
{
	// Emptied before the check below, so a refusal cannot leave an earlier text in place.
	OutText.Reset();
	const TArray<FName>& Actions = GetBindableActions();
	// The loop at the end indexes Keys and Actions in parallel and relies on equal lengths.
	if (Keys.Num() != Actions.Num())
	{
		return false;
	}
	FJsonObject Root;
	Root.SetNumberField(TEXT("schema"), SchemaVersion);
	Root.SetNumberField(TEXT("sensitivity"), Sensitivity);
	Root.SetNumberField(TEXT("master"), MasterVolume);
	Root.SetNumberField(TEXT("effects"), EffectsVolume);
	Root.SetNumberField(TEXT("textScale"), TextScale);
	Root.SetBoolField(TEXT("invertY"), InvertY);
	Root.SetBoolField(TEXT("reducedMotion"), ReducedMotion);
	Root.SetBoolField(TEXT("aimToggle"), AimToggle);
	Root.SetNumberField(TEXT("dismissedHints"), DismissedHints);
	Root.SetNumberField(TEXT("routeVariant"), RouteVariant);
	Root.SetBoolField(TEXT("technicalSamples"), TechnicalSamples);
	Root.SetNumberField(TEXT("width"), Video.Width);
	Root.SetNumberField(TEXT("height"), Video.Height);
	Root.SetNumberField(TEXT("mode"), Video.Mode);
	Root.SetNumberField(TEXT("quality"), Video.Quality);
	Root.SetNumberField(TEXT("fps"), Video.Fps);
	const TSharedPtr<FJsonObject> KeysObject = MakeShared<FJsonObject>();
	for (int32 Index = 0; Index < Actions.Num(); ++Index)
	{
		// ReadKeys looks members up by this same action text, so both sides must keep using the
		// same conversion.
		KeysObject->SetStringField(Actions[Index].ToString(), Keys[Index].ToString());
	}
	Root.SetObjectField(TEXT("keys"), KeysObject);
	return FJsonSerializer::Serialize(Root, OutText, EJsonPrintStyle::Pretty);
}
