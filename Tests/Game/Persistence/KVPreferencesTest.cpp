/*
 * Checks how preferences are read from and written to JSON, with one handwritten golden text as
 * the reference for both directions. The table cases derive from that text by small edits, padding
 * or re-encoding, are written to a temporary folder and loaded over a record of unusual values.
 * This shows that a file is taken as a whole or leaves the output untouched. The remaining tests
 * compare the writer with the golden text, send a changed record through both directions, and
 * check the refusal to write an incomplete key list.
 */
#include "Korvanthel/Persistence/KVPreferences.h"

#include "Core/FileHelper.h"
#include "Engine/InputCoreTypes.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The file of the default record exactly as the format lays it out: pretty JSON, CR LF, one tab per level, no
// line end after the root. Written out by hand from the format, not taken from the writer.
const char* const GoldenDefaultsLines[] = {
	"{",
	"\t\"schema\": 1,",
	"\t\"sensitivity\": 1,",
	"\t\"master\": 1,",
	"\t\"effects\": 1,",
	"\t\"textScale\": 1,",
	"\t\"invertY\": false,",
	"\t\"reducedMotion\": false,",
	"\t\"aimToggle\": false,",
	"\t\"dismissedHints\": 0,",
	"\t\"routeVariant\": 0,",
	"\t\"technicalSamples\": false,",
	"\t\"width\": 1280,",
	"\t\"height\": 720,",
	"\t\"mode\": 2,",
	"\t\"quality\": 1,",
	"\t\"fps\": 60,",
	"\t\"keys\": {",
	"\t\t\"Forward+\": \"W\",",
	"\t\t\"Forward-\": \"S\",",
	"\t\t\"Right-\": \"A\",",
	"\t\t\"Right+\": \"D\",",
	"\t\t\"Jump\": \"SpaceBar\",",
	"\t\t\"Sprint\": \"LeftShift\",",
	"\t\t\"Aim\": \"RightMouseButton\",",
	"\t\t\"Fire\": \"LeftMouseButton\",",
	"\t\t\"Dash\": \"LeftControl\",",
	"\t\t\"Melee\": \"F\",",
	"\t\t\"Interact\": \"E\",",
	"\t\t\"Lock\": \"Q\",",
	"\t\t\"Revive\": \"R\",",
	"\t\t\"Defense\": \"One\",",
	"\t\t\"Utility\": \"Two\",",
	"\t\t\"NextTarget\": \"MouseScrollUp\"",
	"\t}",
	"}",
};

std::string GoldenDefaultsText()
{
	std::string Text;
	for (const char* Line : GoldenDefaultsLines)
	{
		// The separator goes before each line except the first, so the text ends with the closing
		// brace and no line end.
		if (!Text.empty())
		{
			Text += "\r\n";
		}
		Text += Line;
	}
	return Text;
}

// The golden text with each (from, to) replaced once; an edit whose text is missing fails the test that uses it.
std::string Edited(const std::vector<std::pair<std::string, std::string>>& Edits)
{
	// Edits are applied in order, each to the result of the one before, and only the first match
	// is replaced.
	std::string Text = GoldenDefaultsText();
	for (const auto& [From, To] : Edits)
	{
		const size_t At = Text.find(From);
		EXPECT_NE(At, std::string::npos) << "fixture edit not found: " << From;
		if (At != std::string::npos)
		{
			Text.replace(At, From.size(), To);
		}
	}
	return Text;
}

// The golden text padded to exactly SizeBytes with an ignored member after "schema".
std::string PaddedTo(size_t SizeBytes)
{
	// The member goes in with an empty value first and is then filled with x up to the wanted
	// size. A SizeBytes below the golden text plus the empty member returns the longer text
	// unchanged.
	const std::string Base = GoldenDefaultsText();
	const std::string Empty = "\t\"padding\": \"\",\r\n";
	const size_t At = Base.find("\t\"sensitivity\"");
	std::string Text = Base.substr(0, At) + Empty + Base.substr(At);
	if (Text.size() < SizeBytes)
	{
		// The search finds the opening quote of the empty value, and adding 1 lands between its
		// two quotes: offset 12 in Empty, so the filler starts at 13. The size check above keeps
		// the subtraction from wrapping.
		Text.insert(At + Empty.find("\"\",") + 1, SizeBytes - Text.size(), 'x');
	}
	return Text;
}

// UTF-16LE with its byte-order mark (the golden text is ASCII).
std::string AsUtf16LeWithBom(const std::string& Ascii)
{
	// Each character is written low byte first and followed by a zero byte, so n characters become
	// 2 + 2n bytes. This works only for ASCII input.
	std::string Bytes = "\xFF\xFE";
	for (const char Unit : Ascii)
	{
		Bytes += Unit;
		Bytes += '\0';
	}
	return Bytes;
}

std::string Member(const char* Key, const char* Value)
{
	// Value goes in unquoted, so a caller can pass a number, a boolean or, with its own quotes, a
	// text of the wrong type. No comma is added; the one in the golden text stays behind the
	// replaced part.
	return std::string("\"") + Key + "\": " + Value;
}

std::string KeyBinding(const char* Action, const char* Key)
{
	// Both sides are quoted here, so a key that is not a text has to be spelled out by the row
	// itself.
	return std::string("\"") + Action + "\": \"" + Key + "\"";
}

// A record that differs from the defaults in every field, so an untouched output is easy to tell apart.
FKVPreferences SentinelRecord()
{
	FKVPreferences Record;
	Record.Sensitivity = 2.5f;
	Record.MasterVolume = 0.25f;
	Record.EffectsVolume = 0.5f;
	Record.TextScale = 1.15f;
	Record.InvertY = true;
	Record.ReducedMotion = true;
	Record.AimToggle = true;
	Record.TechnicalSamples = true;
	Record.RouteVariant = 2;
	Record.DismissedHints = 21;
	// Index 9 is Melee. V is a key no default uses, so the record still has one distinct key per
	// action.
	Record.Keys[9] = EKeys::V;
	// In order: width, height, mode, quality and frame rate.
	Record.Video = {1920, 1080, 0, 3, 144};
	return Record;
}

using FExpectEdit = std::function<void(FKVPreferences&)>;

struct FFileCase
{
	const char* Name;
	std::string Bytes;
	bool bAccept;
	// Empty means the file must load as the plain defaults. Rows that expect a refusal do not use
	// it.
	FExpectEdit Expect; // accepted files: the defaults changed into the record expected
};

std::vector<FFileCase> MakeFileCases()
{
	// Must outlive the c_str() call in the row that uses it, which copies the characters into the
	// edited text.
	const std::string KeyName65(65, 'A');
	// Most refused rows change one thing, so the refusal has one cause. Limits come in pairs:
	// 65536 bytes load and 65537 do not; sensitivity 0.25 and 3 load, 0.2499 and 3.0001 do not.
	// Sizes are judged as a pair: height 900 is refused with width 1280 but accepted with 1600.
	// KeysNotObject moves the real bindings under an ignored name, so the array is the only "keys"
	// left.
	return {
		{"GoldenDefaults", GoldenDefaultsText(), true, nullptr},
		{"Exactly65536Bytes", PaddedTo(65536), true, nullptr},
		{"Exactly65537Bytes", PaddedTo(65537), false, nullptr},
		{"Utf16LeWithBom", AsUtf16LeWithBom(GoldenDefaultsText()), true, nullptr},
		{"NotJson", Edited({{"\"fps\": 60,", "\"fps\": 60,,"}}), false, nullptr},
		{"RootIsArray", "[" + GoldenDefaultsText() + "]", false, nullptr},
		{"RepeatedMember", Edited({{"\"schema\": 1,", "\"schema\": 1,\r\n\t\"master\": 0.5,"}}), false, nullptr},
		{"UnknownMembersIgnored",
			Edited({{"\"schema\": 1,", "\"schema\": 1,\r\n\t\"future\": {\"a\": [1]},"},
				{"\"Forward+\": \"W\",", "\"Forward+\": \"W\",\r\n\t\t\"Crouch\": \"C\","}}),
			true, nullptr},

		{"SchemaTwo", Edited({{Member("schema", "1"), Member("schema", "2")}}), false, nullptr},
		{"SchemaAsText", Edited({{Member("schema", "1"), Member("schema", "\"1\"")}}), false, nullptr},
		{"SchemaMissing", Edited({{"\t\"schema\": 1,\r\n", ""}}), false, nullptr},
		{"RequiredMissing", Edited({{"\t\"effects\": 1,\r\n", ""}}), false, nullptr},
		{"NumberAsText", Edited({{Member("sensitivity", "1"), Member("sensitivity", "\"1\"")}}), false, nullptr},
		{"BooleanAsNumber", Edited({{Member("invertY", "false"), Member("invertY", "0")}}), false, nullptr},

		{"SensitivityUpperBound", Edited({{Member("sensitivity", "1"), Member("sensitivity", "3")}}), true,
			[](FKVPreferences& Record) { Record.Sensitivity = 3.0f; }},
		{"SensitivityLowerBound", Edited({{Member("sensitivity", "1"), Member("sensitivity", "0.25")}}), true,
			[](FKVPreferences& Record) { Record.Sensitivity = 0.25f; }},
		{"SensitivityAboveBound", Edited({{Member("sensitivity", "1"), Member("sensitivity", "3.0001")}}), false,
			nullptr},
		{"SensitivityBelowBound", Edited({{Member("sensitivity", "1"), Member("sensitivity", "0.2499")}}), false,
			nullptr},
		{"MasterAboveOne", Edited({{Member("master", "1"), Member("master", "1.01")}}), false, nullptr},
		{"EffectsNegative", Edited({{Member("effects", "1"), Member("effects", "-0.01")}}), false, nullptr},
		{"TextScaleUpperBound", Edited({{Member("textScale", "1"), Member("textScale", "1.3")}}), true,
			[](FKVPreferences& Record) { Record.TextScale = 1.3f; }},
		{"TextScaleTen", Edited({{Member("textScale", "1"), Member("textScale", "10")}}), false, nullptr},

		{"FractionalWidth", Edited({{Member("width", "1280"), Member("width", "1280.5")}}), false, nullptr},
		{"WidthBeyondRange", Edited({{Member("width", "1280"), Member("width", "2560")}}), false, nullptr},
		{"SizeNotOffered", Edited({{Member("height", "720"), Member("height", "900")}}), false, nullptr},
		{"UnknownFrameRate", Edited({{Member("fps", "60"), Member("fps", "75")}}), false, nullptr},
		{"FrameRateBeyondRange", Edited({{Member("fps", "60"), Member("fps", "999")}}), false, nullptr},
		{"NegativeMode", Edited({{Member("mode", "2"), Member("mode", "-1")}}), false, nullptr},
		{"OfferedTuple",
			Edited(
				{{Member("width", "1280"), Member("width", "1600")}, {Member("height", "720"), Member("height", "900")},
					{Member("quality", "1"), Member("quality", "0")}, {Member("fps", "60"), Member("fps", "120")}}),
			true,
			[](FKVPreferences& Record) {
				// Mode stays at the default 2 because the row does not edit it; the other four
				// values come from its edits.
				Record.Video = {1600, 900, 2, 0, 120};
			}},

		{"OptionalMembersMissing",
			Edited({{"\t\"aimToggle\": false,\r\n", ""}, {"\t\"dismissedHints\": 0,\r\n", ""},
				{"\t\"routeVariant\": 0,\r\n", ""}, {"\t\"technicalSamples\": false,\r\n", ""}}),
			true, nullptr},
		{"OptionalMembersSet",
			Edited({{Member("aimToggle", "false"), Member("aimToggle", "true")},
				{Member("dismissedHints", "0"), Member("dismissedHints", "31")},
				{Member("routeVariant", "0"), Member("routeVariant", "2")},
				{Member("technicalSamples", "false"), Member("technicalSamples", "true")}}),
			true,
			[](FKVPreferences& Record)
			{
				Record.AimToggle = true;
				// 31 is 11111 in binary, five flags all set. The next row tries 32, the first
				// value that needs a sixth bit, and is refused.
				Record.DismissedHints = 31;
				Record.RouteVariant = 2;
				Record.TechnicalSamples = true;
			}},
		{"HintsBeyondFiveTopics", Edited({{Member("dismissedHints", "0"), Member("dismissedHints", "32")}}), false,
			nullptr},
		{"RouteVariantThree", Edited({{Member("routeVariant", "0"), Member("routeVariant", "3")}}), false, nullptr},
		{"RouteVariantFractional", Edited({{Member("routeVariant", "0"), Member("routeVariant", "1.5")}}), false,
			nullptr},
		{"AimToggleAsText", Edited({{Member("aimToggle", "false"), Member("aimToggle", "\"no\"")}}), false, nullptr},

		{"TwoActionsOnOneKey", Edited({{KeyBinding("Forward-", "S"), KeyBinding("Forward-", "W")}}), false, nullptr},
		{"EscapeBound", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "Escape")}}), false, nullptr},
		{"TildeBound", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "Tilde")}}), false, nullptr},
		{"GamepadKeyBound", Edited({{KeyBinding("Jump", "SpaceBar"), KeyBinding("Jump", "Gamepad_FaceButton_Bottom")}}),
			false, nullptr},
		{"TouchKeyBound", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "Touch1")}}), false, nullptr},
		{"AxisKeyBound", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "MouseWheelAxis")}}), false, nullptr},
		{"WheelOnHeldFire", Edited({{KeyBinding("Fire", "LeftMouseButton"), KeyBinding("Fire", "MouseScrollUp")}}),
			false, nullptr},
		{"KeyName65Chars", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", KeyName65.c_str())}}), false,
			nullptr},
		{"UnknownKeyName", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "Banana")}}), false, nullptr},
		{"KeyAsNumber", Edited({{KeyBinding("Melee", "F"), "\"Melee\": 70"}}), false, nullptr},
		{"ActionMissing", Edited({{"\t\t\"Melee\": \"F\",\r\n", ""}}), false, nullptr},
		{"KeysNotObject", Edited({{"\"keys\": {", "\"keys\": [\"W\"],\r\n\t\"unused\": {"}}), false, nullptr},
		{"KeyNameAnyCase", Edited({{KeyBinding("Melee", "F"), KeyBinding("Melee", "v")}}), true,
			[](FKVPreferences& Record) { Record.Keys[9] = EKeys::V; }},
		{"NextTargetUpWithJumpDown", Edited({{KeyBinding("Jump", "SpaceBar"), KeyBinding("Jump", "MouseScrollDown")}}),
			false, nullptr},
		{"NextTargetDownWithJumpUp",
			Edited({{KeyBinding("Jump", "SpaceBar"), KeyBinding("Jump", "MouseScrollUp")},
				{KeyBinding("NextTarget", "MouseScrollUp"), KeyBinding("NextTarget", "MouseScrollDown")}}),
			true,
			[](FKVPreferences& Record)
			{
				// The two wheel directions are not interchangeable: Jump on scroll up with
				// NextTarget on scroll down loads, while the row before, Jump on scroll down with
				// NextTarget left on scroll up, is refused although the keys differ.
				Record.Keys[4] = EKeys::MouseScrollUp;
				Record.Keys[15] = EKeys::MouseScrollDown;
			}},
	};
}

class FKVPreferencesFileTest : public testing::TestWithParam<FFileCase>
{
protected:
	// Each row gets its own fixture object and so its own folder; no row can read the file of
	// another.
	FKVTestFolder Folder;
};

TEST_P(FKVPreferencesFileTest, AcceptsOrRefusesTheWholeFile)
{
	const FFileCase& Case = GetParam();
	ASSERT_TRUE(Folder.IsValid());
	const std::string Path = Folder.NativePath() + "/preferences.json";
	FKVTestFolder::WriteFile(Path, Case.Bytes);

	// The output holds non-default values throughout, so every value of an accepted file (optional ones that are
	// missing included) must come from the file or the defaults, and a refusal must leave it as it was.
	FKVPreferences Loaded = SentinelRecord();
	const bool bLoaded = FKVPreferences::LoadFromFile(FString::FromUtf8(Path), Loaded);
	// Fatal, because the comparison to make below depends on the outcome.
	ASSERT_EQ(bLoaded, Case.bAccept);
	if (Case.bAccept)
	{
		FKVPreferences Expected = FKVPreferences::Defaults();
		// Calling an empty std::function would throw, so rows without an edit skip this step.
		if (Case.Expect)
		{
			Case.Expect(Expected);
		}
		EXPECT_EQ(Loaded, Expected);
	}
	else
	{
		// Catches a loader that fills the output as it reads: in ActionMissing the fault lies in
		// the keys at the end of the file, after the valid scalar members.
		EXPECT_EQ(Loaded, SentinelRecord());
	}
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FKVPreferencesFileTest, testing::ValuesIn(MakeFileCases()),
	[](const testing::TestParamInfo<FFileCase>& Info) { return std::string(Info.param.Name); });

TEST(FKVPreferences, RefusesMissingFileAndDirectoryWithoutTouchingTheOutput)
{
	FKVTestFolder Folder;
	ASSERT_TRUE(Folder.IsValid());
	// The same record goes through both refusals, so a change made by either one shows in the
	// final comparison.
	FKVPreferences Loaded = SentinelRecord();
	EXPECT_FALSE(FKVPreferences::LoadFromFile(Folder.Path() + TEXT("/missing.json"), Loaded));
	EXPECT_FALSE(FKVPreferences::LoadFromFile(Folder.Path(), Loaded));
	EXPECT_EQ(Loaded, SentinelRecord());
}

TEST(FKVPreferences, WritesTheDefaultsAsTheGoldenFile)
{
	FString Text;
	ASSERT_TRUE(FKVPreferences::Defaults().ToJsonText(Text));
	// Compares the whole text, so member order, tabs, CR LF and the missing final line end all
	// count.
	EXPECT_EQ(Text.ToUtf8(), GoldenDefaultsText());
}

TEST(FKVPreferences, RoundTripsANonDefaultRecordBitForBit)
{
	FKVTestFolder Folder;
	ASSERT_TRUE(Folder.IsValid());
	FKVPreferences Record = SentinelRecord();
	// 1.75 has an exact binary form, while 0.65, 0.8 and 1.15 do not. The mix shows whether the
	// decimal text keeps each float.
	Record.Sensitivity = 1.75f;
	Record.MasterVolume = 0.65f;
	Record.EffectsVolume = 0.8f;
	Record.TextScale = 1.15f;
	Record.Keys[0] = EKeys::Up;
	// Jump and NextTarget take the one wheel arrangement that the table above accepts; the
	// opposite one would be written but refused on loading.
	Record.Keys[4] = EKeys::MouseScrollUp;
	Record.Keys[15] = EKeys::MouseScrollDown;

	FString Text;
	ASSERT_TRUE(Record.ToJsonText(Text));
	// These are the digits of 1.15f widened to double. Text carrying that value narrows back to
	// the same float on reading.
	EXPECT_NE(Text.ToUtf8().find("\"textScale\": 1.1499999761581421,"), std::string::npos);
	EXPECT_NE(Text.ToUtf8().find("\"NextTarget\": \"MouseScrollDown\""), std::string::npos);
	const std::string Path = Folder.NativePath() + "/preferences.json";
	FKVTestFolder::WriteFile(Path, Text.ToUtf8());

	FKVPreferences Loaded;
	ASSERT_TRUE(FKVPreferences::LoadFromFile(FString::FromUtf8(Path), Loaded));
	EXPECT_EQ(Loaded, Record);
	FString Rewritten;
	ASSERT_TRUE(Loaded.ToJsonText(Rewritten));
	// Writing the loaded record again must give identical text, so repeated saves do not make
	// values drift.
	EXPECT_EQ(Rewritten, Text);
}

TEST(FKVPreferences, RefusesToWriteWithoutOneKeyPerAction)
{
	FKVPreferences Record;
	// Removes the last binding, NextTarget, and leaves 15 keys for 16 actions.
	Record.Keys.RemoveAt(15);
	// Starts non-empty to show that a refused write clears its output, unlike a refused load,
	// which leaves the record as it was.
	FString Text = TEXT("stale");
	EXPECT_FALSE(Record.ToJsonText(Text));
	EXPECT_TRUE(Text.IsEmpty());
}
} // namespace
