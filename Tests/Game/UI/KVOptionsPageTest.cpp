// OPCIONES and AYUDA on the real engine: every cycle through its real button, video buttons during a trial, the
// preference attempts of the reliability check with and without each store fault, the key selectors, the hint
// switches, the feedback form and its lost-line mend, and a headless walk with scripted input.

#include "Core/HeldFileReader.h"
#include "Engine/AudioDevice.h"
#include "Engine/NullAudioDevice.h"
#include "Engine/PlayerInput.h"
#include "Slate/EditableTextBox.h"
#include "Slate/Geometry.h"
#include "Slate/InputKeySelector.h"
#include "Slate/PointerEvent.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/Persistence/KVKeyBindings.h"
#include "Korvanthel/UI/KVHudTexts.h"
#include "Korvanthel/UI/KVUI.h"
#include "Game/Support/KVMenuTestSupport.h"
#include "Game/Support/KVPreferencesTestSupport.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

using namespace KVMenuTest;

namespace
{
using namespace KVUI;
using KVPreferencesTestSupport::FRecordingUserSettings;
using KVPreferencesTestSupport::ReadBytes;

// Positions in Preferences.Keys. MeleeIndex is also used to pick the selector on the controls tab,
// so the tests count on the selectors standing in the same order as the keys.
constexpr int32 MeleeIndex = 9;
constexpr int32 FireIndex = 7;

// Row 0 is the master volume and row 1 the effects volume. The cases take both ends of the range
// and 0.8f, which has no exact binary form and must still print as 80.
TEST(KVUIFormatVolumeLabel, NamesTheRowAndPrintsTheGainAsAWholePercent)
{
	FKVPreferences Preferences;
	Preferences.MasterVolume = 0.75f;
	Preferences.EffectsVolume = 0.8f;
	EXPECT_EQ(FormatVolumeLabel(0, Preferences).ToUtf8(), "General: 75%");
	EXPECT_EQ(FormatVolumeLabel(1, Preferences).ToUtf8(), "Efectos: 80%");
	Preferences.MasterVolume = 0.0f;
	Preferences.EffectsVolume = 1.0f;
	EXPECT_EQ(FormatVolumeLabel(0, Preferences).ToUtf8(), "General: 0%");
	EXPECT_EQ(FormatVolumeLabel(1, Preferences).ToUtf8(), "Efectos: 100%");
}

// Base of the page tests. It starts a real game and points its user settings at a recorder, so a
// test can tell from UserSettings.Calls whether a video change went past the pending values.
class FKVOptionsPageTest : public FKVMenuTest
{
protected:
	void SetUp() override
	{
		StartGame();
		// A fatal failure here makes the test body be skipped, but TearDown still runs, which is
		// why TearDown checks its pointers.
		ASSERT_NE(Controller(), nullptr);
		Instance()->UserSettingsOverride = &UserSettings;
	}

	void TearDown() override
	{
		// The instance points at a member of this fixture. The pointer is cleared while the
		// instance can still be reached, before the base class tears the game down.
		if (Engine != nullptr && Instance() != nullptr)
		{
			Instance()->UserSettingsOverride = nullptr;
		}
		FKVMenuTest::TearDown();
	}

	std::string ProfilePath(const char* File) const { return Instance()->SaveDir.ToUtf8() + "/" + File; }

	// The page on screen again, laid out.
	void ShowOptions(int32 Tab)
	{
		// The tab is set before the menu opens because the page is built from it. The frame
		// afterwards gives the new widgets the geometry that scrolling and pointer clicks read.
		Instance()->OptionsTab = Tab;
		Controller()->OpenMenu(TEXT("OPCIONES"));
		RunFrames(1);
	}

	// Scrolls the page body so Widget's centre sits in the middle of the scroll box, then lays out again.
	void ScrollIntoView(const TSharedPtr<SWidget>& Widget)
	{
		// A failed assertion leaves only this helper. The calling test records the failure and
		// carries on.
		ASSERT_TRUE(Widget);
		const TSharedPtr<SScrollBox> Scroll = Controller()->MenuScrollBox;
		// Both geometries come from the last layout, so a frame must have run since the tree was
		// built.
		const FGeometry& Box = Scroll->GetCachedGeometry();
		const double Centre =
			Widget->GetCachedGeometry().GetAbsolutePosition().Y + Widget->GetCachedGeometry().GetLocalSize().Y / 2.0;
		const double Middle = Box.GetAbsolutePosition().Y + Box.GetLocalSize().Y / 2.0;
		// The content moves up as the offset grows. A widget centred at 700 in a box whose middle
		// is at 400 adds 300 to the offset.
		Scroll->SetScrollOffset(Scroll->GetScrollOffset() + static_cast<float>(Centre - Middle));
		RunFrames(1);
	}

	// The button found by label, brought into view and clicked by the pointer.
	void ClickInView(const FString& Label)
	{
		// The click before may have rebuilt the page. This frame lays out the new tree, so the
		// button found next has a current position.
		RunFrames(1);
		ScrollIntoView(FindButtonByLabel(Root(), Label));
		ClickButton(Label);
	}

	// Every widget of a type under the menu, in tree order.
	TArray<TSharedPtr<SWidget>> WidgetsOfType(const TCHAR* Type) const
	{
		// The result holds strong pointers, so a list kept across a rebuild keeps the old widgets
		// alive and goes on naming them. Callers ask again after a click that rebuilds the page.
		TArray<TSharedPtr<SWidget>> Found;
		WalkWidgets(Root(),
			[&Found, Type](const TSharedPtr<SWidget>& Each)
			{
				if (Each->GetTypeAsString() == Type)
				{
					Found.Add(Each);
				}
			});
		return Found;
	}

	TSharedPtr<SInputKeySelector> Selector(int32 Action) const
	{
		// Looked up anew on each call, because a binding that succeeds replaces the whole tree. An
		// index past the last selector gives nullptr.
		const TArray<TSharedPtr<SWidget>> All = WidgetsOfType(TEXT("SInputKeySelector"));
		return All.IsValidIndex(Action) ? StaticCastSharedPtr<SInputKeySelector>(All[Action]) : nullptr;
	}

	// Every button whose text starts with Label, in tree order.
	TArray<TSharedPtr<SButton>> ButtonsStartingWith(const FString& Label) const
	{
		TArray<TSharedPtr<SButton>> Found;
		for (const TSharedPtr<SWidget>& Each : WidgetsOfType(TEXT("SButton")))
		{
			if (GatherText(Each).StartsWith(Label, ESearchCase::IgnoreCase))
			{
				Found.Add(StaticCastSharedPtr<SButton>(Each));
			}
		}
		return Found;
	}

	// The working preferences as the file writer prints them: every field, for exact comparison.
	static std::string Tuple(const FKVPreferences& Preferences)
	{
		// Memory and disk records both go through this one writer, so two equal texts mean equal
		// fields as far as the writer prints them. A writer failure is reported but does not stop
		// the caller.
		FString Text;
		EXPECT_TRUE(Preferences.ToJsonText(Text));
		return Text.ToUtf8();
	}

	// The record preferences.json holds now, as the writer prints it ("" when it does not read).
	std::string TupleOnDisk() const
	{
		// The file is loaded and printed again instead of compared as raw text, so the layout of
		// the file has no say in the result.
		FKVPreferences Loaded;
		if (!FKVPreferences::LoadFromFile(FString::FromUtf8(ProfilePath("preferences.json")), Loaded))
		{
			return "";
		}
		return Tuple(Loaded);
	}

	FRecordingUserSettings UserSettings;
};

// One cycle: the state set first, then each click on the real button and what the probe text reads after it.
struct FCycleCase
{
	// Shown in the failure trace, and also compared with "height" and "width" at the end of the
	// test: renaming those two rows changes what the test expects.
	const char* Name;
	int32 Tab;           // OptionsTab, or -1 for AYUDA
	const TCHAR* Button; // the label prefix of the button clicked
	// Differs from Button where the clicked label does not show the result: the two reference
	// sizes are read from the NPC row, the graphics preset from the resolution row.
	const TCHAR* Probe;  // the text (button or row) read after each click
	std::function<void(UKVGameInstance&)> Set;
	std::vector<std::string> After; // the probe's full text after each click
	bool bPreference;               // the change is saved at once (else nothing is written)
};

TEST_F(FKVOptionsPageTest, EveryCycleStepThroughItsRealButton)
{
	// These helpers return a setter that runs later, after the helper's own arguments are gone, so
	// the values are captured by copy.
	const auto Sensitivity = [](float Value)
	{ return [Value](UKVGameInstance& GI) { GI.Preferences.Sensitivity = Value; }; };
	const auto TextScale = [](float Value)
	{ return [Value](UKVGameInstance& GI) { GI.Preferences.TextScale = Value; }; };
	// Writes the pending video values only. Preferences.Video, the confirmed set, is left alone
	// and is checked after each case.
	const auto Video = [](int32 Width, int32 Height, int32 Mode, int32 Quality, int32 Fps) {
		return [=](UKVGameInstance& GI) { GI.PendingVideo = FKVVideoSettings{Width, Height, Mode, Quality, Fps}; };
	};
	const auto Reference = [](float Height, float Width)
	{
		return [=](UKVGameInstance& GI)
		{
			GI.Profile->Loadout.ReferenceHeight = Height;
			GI.Profile->Loadout.ReferenceWidth = Width;
		};
	};
	const auto Npc = [](int Height, int Width)
	{
		return "NPC de referencia provisional: " + std::to_string(Height) + " cm alto x " + std::to_string(Width)
			+ " cm ancho";
	};
	const auto Nothing = [](UKVGameInstance&) {};
	// Most rows walk a full cycle to show where it wraps; others start off the list. Sensitivity
	// 2.9 plus 0.25 passes 3.00 and goes to 0.25, text scale 1.1 goes to 130%, 1366 x 768 goes to
	// 1280 x 720, and an FPS limit of 75 stays 75. Height moves by 25 from 150 to 300 and width by
	// 10 from 70 to 130. Rows with Nothing start from the defaults, such as a score of 3.
	const FCycleCase Cases[] = {
		{"sensitivity from 1", 0, TEXT("Sensibilidad"), TEXT("Sensibilidad"), Sensitivity(1.0f),
			{"Sensibilidad: 1.25 / cambiar", "Sensibilidad: 1.50 / cambiar", "Sensibilidad: 1.75 / cambiar",
				"Sensibilidad: 2.00 / cambiar", "Sensibilidad: 2.25 / cambiar", "Sensibilidad: 2.50 / cambiar",
				"Sensibilidad: 2.75 / cambiar", "Sensibilidad: 3.00 / cambiar", "Sensibilidad: 0.25 / cambiar",
				"Sensibilidad: 0.50 / cambiar"},
			true},
		{"sensitivity 2.9 wraps", 0, TEXT("Sensibilidad"), TEXT("Sensibilidad"), Sensitivity(2.9f),
			{"Sensibilidad: 0.25 / cambiar"}, true},
		{"invert", 0, TEXT("Invertir Y"), TEXT("Invertir Y"), Nothing, {"Invertir Y: SI", "Invertir Y: NO"}, true},
		{"aim", 0, TEXT("Apuntado:"), TEXT("Apuntado:"), Nothing,
			{"Apuntado: ALTERNAR / cambiar a mantener", "Apuntado: MANTENER / cambiar a alternar"}, true},
		{"text scale", 3, TEXT("Tamano del texto"), TEXT("Tamano del texto"), TextScale(1.0f),
			{"Tamano del texto: 115% / cambiar", "Tamano del texto: 130% / cambiar",
				"Tamano del texto: 100% / cambiar"},
			true},
		{"text scale 1.1", 3, TEXT("Tamano del texto"), TEXT("Tamano del texto"), TextScale(1.1f),
			{"Tamano del texto: 130% / cambiar"}, true},
		{"motion", 3, TEXT("Feedback de movimiento"), TEXT("Feedback de movimiento"), Nothing,
			{"Feedback de movimiento: REDUCIDO", "Feedback de movimiento: NORMAL"}, true},
		{"resolution 1600", 2, TEXT("Resolucion"), TEXT("Resolucion"), Video(1600, 900, 2, 1, 60),
			{"Resolucion: 1920 x 1080 (ventana / pantalla completa)",
				"Resolucion: 1280 x 720 (ventana / pantalla completa)",
				"Resolucion: 1600 x 900 (ventana / pantalla completa)"},
			false},
		{"resolution 1366", 2, TEXT("Resolucion"), TEXT("Resolucion"), Video(1366, 768, 2, 1, 60),
			{"Resolucion: 1280 x 720 (ventana / pantalla completa)"}, false},
		{"fps", 2, TEXT("Limite de FPS"), TEXT("Limite de FPS"), Video(1280, 720, 2, 1, 0),
			{"Limite de FPS: 30", "Limite de FPS: 60", "Limite de FPS: 120", "Limite de FPS: 144", "Limite de FPS: 240",
				"Limite de FPS: sin limite"},
			false},
		{"fps 75 stays", 2, TEXT("Limite de FPS"), TEXT("Limite de FPS"), Video(1280, 720, 2, 1, 75),
			{"Limite de FPS: 75", "Limite de FPS: 75"}, false},
		{"mode", 2, TEXT("Modo: "), TEXT("Modo: "), Video(1280, 720, 0, 1, 60),
			{"Modo: Sin bordes / resolucion del escritorio", "Modo: Ventana", "Modo: Pantalla completa"}, false},
		{"quality", 2, TEXT("Calidad: "), TEXT("Calidad: "), Video(1280, 720, 2, 0, 60),
			{"Calidad: Media", "Calidad: Alta", "Calidad: Muy alta", "Calidad: Baja"}, false},
		{"safe preset", 2, TEXT("PREPARAR GRAFICOS SEGUROS"), TEXT("Resolucion"), Video(1920, 1080, 0, 3, 240),
			{"Resolucion: 1280 x 720 (ventana / pantalla completa)"}, false},
		{"height", 3, TEXT("Altura de referencia"), TEXT("NPC de referencia"), Reference(200.0f, 90.0f),
			{Npc(225, 90), Npc(250, 90), Npc(275, 90), Npc(300, 90), Npc(150, 90), Npc(175, 90)}, false},
		{"width", 3, TEXT("Anchura de referencia"), TEXT("NPC de referencia"), Reference(200.0f, 90.0f),
			{Npc(200, 100), Npc(200, 110), Npc(200, 120), Npc(200, 130), Npc(200, 70), Npc(200, 80)}, false},
		{"score", -1, TEXT("Valoracion"), TEXT("Valoracion"), Nothing,
			{"Valoracion: 4 / 5 (pulsa para cambiar)", "Valoracion: 5 / 5 (pulsa para cambiar)",
				"Valoracion: 1 / 5 (pulsa para cambiar)", "Valoracion: 2 / 5 (pulsa para cambiar)",
				"Valoracion: 3 / 5 (pulsa para cambiar)"},
			false},
		{"category", -1, TEXT("Categoria"), TEXT("Categoria"), Nothing,
			{"Categoria: MODS", "Categoria: VARIEDAD", "Categoria: ECONOMIA", "Categoria: GUARDADO",
				"Categoria: ESCALA_COMBATE"},
			false},
	};
	for (const FCycleCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UKVGameInstance& GI = *Instance();
		// Only the preferences are reset, and this must come before Set, which writes into them.
		// Pending video, profile and feedback values carry over from the case before unless Set
		// replaces them.
		GI.Preferences = FKVPreferences::Defaults();
		Case.Set(GI);
		const FKVVideoSettings ConfirmedVideo = GI.Preferences.Video;
		// The sequence grows with a saved profile, so the difference at the end counts the profile
		// saves this case made.
		const int64 ProfileSequence = GI.Profile->Sequence;
		if (Case.Tab >= 0)
		{
			ShowOptions(Case.Tab);
		}
		else
		{
			Controller()->OpenMenu(TEXT("AYUDA"));
		}
		for (const std::string& Expected : Case.After)
		{
			// Taken before each click: a click costs exactly one rebuild, even when the value
			// stays the same, as with 75 FPS. The scrolling in ClickInView must not add one.
			const int32 Rebuilds = Controller()->GetRebuildCount();
			ClickInView(Case.Button);
			EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
			// Searched after the click, since the rebuild replaced the text block that showed the
			// old value.
			const TSharedPtr<STextBlock> Probe = FindTextBlockStartingWith(Root(), Case.Probe);
			ASSERT_TRUE(Probe);
			// Only the first Expected.size() bytes are compared; whatever the row prints after
			// them is not checked.
			EXPECT_EQ(Probe->GetText().ToString().ToUtf8().substr(0, Expected.size()), Expected);
			if (Case.bPreference)
			{
				EXPECT_EQ(TupleOnDisk(), Tuple(GI.Preferences)) << "saved at once";
			}
		}
		EXPECT_TRUE(GI.Preferences.Video == ConfirmedVideo) << "video waits for the trial";
		const bool bReference = std::string(Case.Name) == "height" || std::string(Case.Name) == "width";
		// The height case has six clicks, so its sequence must grow by 6. A preference, video or
		// feedback case must leave it where it was.
		EXPECT_EQ(GI.Profile->Sequence, ProfileSequence + (bReference ? static_cast<int64>(Case.After.size()) : 0))
			<< "only the reference sizes save the profile, critically, once a click";
		Controller()->CloseMenu();
	}
	// Checked once for the whole table: cycling the video values, the preset included, only
	// prepares them and makes no call on the user settings.
	EXPECT_TRUE(UserSettings.Calls.empty()) << "no video reached the screen";
}

TEST_F(FKVOptionsPageTest, ReferenceSizesChangeOnlyInTheBaseWithAModifiableProfileAndComeBackOnAFailedSave)
{
	UKVGameInstance& GI = *Instance();
	ASSERT_TRUE(GameMode()->bInBase);
	ShowOptions(3);
	// The flag flips while the page is already open, so its buttons are still there to click and
	// the click handlers themselves have to refuse.
	GameMode()->bInBase = false;
	ClickButton(TEXT("Altura de referencia"));
	ClickButton(TEXT("Anchura de referencia"));
	EXPECT_EQ(GI.Profile->Loadout.ReferenceHeight, 200.0f) << "outside the base nothing changes";
	EXPECT_EQ(GI.Profile->Loadout.ReferenceWidth, 90.0f);
	GameMode()->bInBase = true;

	// A directory where the staged snapshot goes: the critical save fails (and blocks saving).
	std::error_code Error;
	// A file cannot be written where a directory of the same name stands, so the save fails before
	// the current snapshot is touched.
	std::filesystem::create_directories(ProfilePath("current.kvs.writing"), Error);
	ASSERT_FALSE(Error);
	// From 200 the click would give 225. The save fails, and both the profile and the row on
	// screen must be back at 200.
	ClickButton(TEXT("Altura de referencia"));
	EXPECT_TRUE(GI.bSaveBlocked);
	EXPECT_EQ(GI.Profile->Loadout.ReferenceHeight, 200.0f) << "the size the disk holds comes back";
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), TEXT("NPC de referencia provisional: 200 cm alto x 90 cm ancho")));
	// The failed save above left saving blocked. This click is refused for that reason, although
	// the game is in the base again.
	ClickButton(TEXT("Anchura de referencia"));
	EXPECT_EQ(GI.Profile->Loadout.ReferenceWidth, 90.0f) << "saving blocked: the profile cannot be modified";
	GI.bSaveBlocked = false;
}

TEST_F(FKVOptionsPageTest, VideoButtonsChangeNothingDuringATrialButStillRebuild)
{
	UKVGameInstance& GI = *Instance();
	// Each button below would alter this set if it acted: 1920 x 1080 comes after 1600 x 900, mode
	// and quality have a next value, 144 follows 120, and the preset brings 1280 x 720.
	GI.PendingVideo = FKVVideoSettings{1600, 900, 0, 2, 120};
	ShowOptions(2);
	ClickButton(TEXT("PROBAR Y CONFIRMAR GRAFICOS"));
	// Without a running trial the loop below would prove nothing, so the test stops here.
	ASSERT_TRUE(GI.bGraphicsTrialActive);
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), TEXT("CONFIRMAR PANTALLA: 15 s restantes.")))
		<< "the shell's banner shows the trial";
	EXPECT_FALSE(UserSettings.Calls.empty()) << "the tuple is on screen";
	const FKVVideoSettings During = GI.PendingVideo;
	for (const TCHAR* Label : {TEXT("Resolucion"), TEXT("Modo: "), TEXT("Calidad: "), TEXT("Limite de FPS"),
			 TEXT("PREPARAR GRAFICOS SEGUROS")})
	{
		SCOPED_TRACE(FString(Label).ToUtf8());
		const int32 Rebuilds = Controller()->GetRebuildCount();
		ClickInView(Label);
		EXPECT_TRUE(GI.PendingVideo == During);
		// The rebuild still happens although the click is refused, so the count rises by one as
		// for a click that changes something.
		EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
	}
	EXPECT_TRUE(FindButtonByLabel(Root(), TEXT("Resolucion: 1600 x 900")));
	// Ends the trial, so that it is not left running when the fixture shuts the game down.
	GI.RevertGraphics();
}

// The reliability check's attempt ----------------------------------------------------------------------------------

enum class EPrefFault : uint8
{
	// The only value for which the attempt is expected to succeed.
	None,
	Writing,     // a directory where the staged file goes
	Backup,      // a reader held on preferences.previous.json
	Publication, // a reader held on preferences.json
	Locked,      // saving blocked
};

// One preference and the way to reach it. Button and Slider exclude each other: the one not used
// is nullptr or -1.
struct FAttemptSetting
{
	const char* Name;
	int32 Tab;
	const TCHAR* Button; // nullptr: a slider
	int32 Slider;        // 0 master, 1 effects
};

// Runs seven settings against five store states, 35 attempts in all. Each one writes a known
// record, puts the fault in place, makes one change through the page and then compares memory,
// both files, the notice and, for volumes, the widgets. A change must hold everywhere or nowhere.
TEST_F(FKVOptionsPageTest, PreferenceAttemptsAreAppliedOrRolledBackWholeWithTheirNotice)
{
	const FAttemptSetting Settings[] = {
		{"text", 3, TEXT("Tamano del texto"), -1},
		{"motion", 3, TEXT("Feedback de movimiento"), -1},
		{"sensitivity", 0, TEXT("Sensibilidad"), -1},
		{"invert", 0, TEXT("Invertir Y"), -1},
		{"aim", 0, TEXT("Apuntado:"), -1},
		{"master", 1, nullptr, 0},
		{"effects", 1, nullptr, 1},
	};
	const struct
	{
		const char* Name;
		EPrefFault Fault;
	} Faults[] = {{"none", EPrefFault::None}, {"writing", EPrefFault::Writing}, {"backup", EPrefFault::Backup},
		{"publication", EPrefFault::Publication}, {"locked", EPrefFault::Locked}};
	UKVGameInstance& GI = *Instance();
	const std::string Current = ProfilePath("preferences.json");
	const std::string Backup = ProfilePath("preferences.previous.json");
	for (const auto& Fault : Faults)
	{
		for (const FAttemptSetting& Setting : Settings)
		{
			SCOPED_TRACE(std::string(Setting.Name) + " / " + Fault.Name);
			GI.Preferences = FKVPreferences::Defaults();
			GI.Preferences.MasterVolume = 0.65f;
			GI.Preferences.EffectsVolume = 0.8f;
			// Two saves with different master volumes, so that a previous record stands beside the
			// current one. Both must succeed, which is why the fault is put in place only after
			// them. The volumes left, 0.75 and 0.8, also differ from the 0.5 the slider press
			// sets.
			ASSERT_TRUE(GI.SavePreferences());
			GI.Preferences.MasterVolume = 0.75f;
			ASSERT_TRUE(GI.SavePreferences());
			const std::string Before = Tuple(GI.Preferences);
			const float GainBefore = GI.EffectGain(1.0f);
			// Raw bytes are kept for both files, so a failed attempt that rewrote either one
			// differently is seen even if it would load as the same preferences.
			const std::string CurrentBefore = ReadBytes(Current);
			const std::string BackupBefore = ReadBytes(Backup);
			ASSERT_FALSE(BackupBefore.empty());

			// The reader has to stay open through the attempt. It is closed straight after, before
			// the files are read back.
			FHeldFileReader Reader;
			std::error_code Error;
			switch (Fault.Fault)
			{
				case EPrefFault::Writing:
					std::filesystem::create_directories(ProfilePath("preferences.json.writing"), Error);
					ASSERT_FALSE(Error);
					break;
				case EPrefFault::Backup:
					ASSERT_TRUE(Reader.Open(FString::FromUtf8(Backup)));
					break;
				case EPrefFault::Publication:
					ASSERT_TRUE(Reader.Open(FString::FromUtf8(Current)));
					break;
				case EPrefFault::Locked:
					GI.bSaveBlocked = true;
					break;
				case EPrefFault::None:
					break;
			}
			ShowOptions(Setting.Tab);
			TSharedPtr<SSlider> Slider;
			if (Setting.Button != nullptr)
			{
				const TSharedPtr<SButton> Button = FindButtonByLabel(Root(), Setting.Button);
				ASSERT_TRUE(Button);
				// Fired on the widget itself, so the button need not be scrolled into view or laid
				// out.
				Button->SimulateClick();
			}
			else
			{
				const TArray<TSharedPtr<SSlider>> Sliders = CollectSliders(Root());
				// Setting.Slider is an index into this list: master first, effects second.
				ASSERT_EQ(Sliders.Num(), 2);
				Slider = Sliders[Setting.Slider];
				TSet<FKey> Pressed;
				Pressed.Add(EKeys::LeftMouseButton);
				const FPointerEvent Press(FVector2D(100.0, 20.0), EKeys::LeftMouseButton, Pressed, 0.0f, 987654321u);
				// The press lands at x = 100 of a made-up track 200 wide. The exact middle means
				// 0.5 whatever the width of the thumb, and the real layout of the page does not
				// matter.
				const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200.0, 40.0), FVector2D::ZeroVector, 1.0f);
				(void)Slider->OnMouseButtonDown(Geometry, Press);
				(void)Slider->OnMouseButtonUp(Geometry, Press);
			}
			Reader.Close();

			const bool bExpectFailure = Fault.Fault != EPrefFault::None;
			if (bExpectFailure)
			{
				// Before was taken from the values last saved, so a match means that memory agrees
				// with the disk again, not only that the clicked field went back.
				EXPECT_EQ(Tuple(GI.Preferences), Before) << "rolled back, every field";
				EXPECT_EQ(ReadBytes(Current), CurrentBefore);
				EXPECT_EQ(ReadBytes(Backup), BackupBefore);
				EXPECT_NE(GI.Notice.Find(TEXT("No se aplicaron")), INDEX_NONE) << GI.Notice.ToUtf8();
			}
			else
			{
				EXPECT_NE(Tuple(GI.Preferences), Before) << "applied";
				EXPECT_EQ(TupleOnDisk(), Tuple(GI.Preferences));
				EXPECT_NE(GI.Notice.Find(TEXT("confirmados")), INDEX_NONE) << GI.Notice.ToUtf8();
			}
			if (Slider)
			{
				// A press takes one of the two volumes to 0.5, from 0.75 or from 0.8, so the gain
				// must move when the change held and stay when it was rolled back.
				EXPECT_EQ(GI.EffectGain(1.0f) != GainBefore, !bExpectFailure) << "the gain the sounds use";
				const float Working = Setting.Slider == 0 ? GI.Preferences.MasterVolume : GI.Preferences.EffectsVolume;
				const float Expected = bExpectFailure ? (Setting.Slider == 0 ? 0.75f : 0.8f) : 0.5f;
				// Neighbouring floats around these values lie further apart than 1e-8, so this
				// tolerance accepts only the same float.
				EXPECT_NEAR(Working, Expected, 1e-8);
				// This is the widget found before the press. The page is not rebuilt for a slider,
				// so after a failure the same slider has to be moved back from 0.5.
				EXPECT_NEAR(Slider->GetValue(), Working, 1e-8) << "the slider shows the gain that holds";
				const TSharedPtr<STextBlock> Label =
					FindTextBlockStartingWith(Root(), Setting.Slider == 0 ? TEXT("General: ") : TEXT("Efectos: "));
				ASSERT_TRUE(Label);
				EXPECT_EQ(Label->GetText().ToString(), FormatVolumeLabel(Setting.Slider, GI.Preferences))
					<< "the live label follows without a rebuild";
			}
			// Removes the traces of every fault, whichever one was used; removing a directory that
			// is not there is no error. Otherwise the two saves that open the next attempt would
			// fail.
			GI.bSaveBlocked = false;
			std::filesystem::remove_all(ProfilePath("preferences.json.writing"), Error);
			Controller()->CloseMenu();
		}
	}
}

// Changing how aiming reads its button must also forget a button already down, or a hold begun
// under one mode would be carried into the other.
TEST_F(FKVOptionsPageTest, AimModeFlushesHeldKeysAfterSaving)
{
	ShowOptions(0);
	(void)Controller()->PlayerInput->InputKey(EKeys::RightMouseButton, IE_Pressed, 1.0f);
	RunFrames(1);
	// Shows that the press was registered, so the later check cannot pass just because the key was
	// never down.
	ASSERT_TRUE(Controller()->PlayerInput->IsPressed(EKeys::RightMouseButton));
	// Clicked without the pointer, so no other mouse button event mixes with the held right
	// button.
	FindButtonByLabel(Root(), TEXT("Apuntado:"))->SimulateClick();
	EXPECT_TRUE(Instance()->Preferences.AimToggle);
	EXPECT_FALSE(Controller()->PlayerInput->IsPressed(EKeys::RightMouseButton)) << "the held aim is dropped";
}

TEST_F(FKVOptionsPageTest, TestSoundPlaysTheDashAtBothGainsWithoutARebuild)
{
	auto Device = std::make_unique<FNullAudioDevice>();
	// The device is handed over on the next line. This plain pointer is good only while the device
	// stays the main one.
	FNullAudioDevice* Null = Device.get();
	std::unique_ptr<FAudioDevice> Previous = FAudioDevice::SetMain(std::move(Device));
	// Written straight to the working preferences and not saved: the sound must use the gains in
	// memory.
	Instance()->Preferences.MasterVolume = 0.5f;
	Instance()->Preferences.EffectsVolume = 0.8f;
	ShowOptions(1);
	const int32 Rebuilds = Controller()->GetRebuildCount();
	ClickButton(TEXT("ESCUCHAR EFECTO DE PRUEBA"));
	EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds);
	ASSERT_EQ(Null->GetPlays().Num(), 1);
	EXPECT_TRUE(Null->GetPlays()[0].SoundPath.Contains(TEXT("/S_Dash"))) << Null->GetPlays()[0].SoundPath.ToUtf8();
	EXPECT_FLOAT_EQ(Null->GetPlays()[0].Volume, 0.14f) << "0.35 x master 0.5 x effects 0.8";
	// Puts the earlier device back and drops the recording one, so Null must not be used after
	// this line.
	FAudioDevice::SetMain(std::move(Previous));
}

// Key selectors ----------------------------------------------------------------------------------------------------

TEST_F(FKVOptionsPageTest, KeySelectorsBindRefuseAndCancelThroughRealInput)
{
	UKVGameInstance& GI = *Instance();
	ShowOptions(0);
	// One selector for each action is what lets an action index be used as a selector index below.
	ASSERT_EQ(WidgetsOfType(TEXT("SInputKeySelector")).Num(), KVKeyBindings::ActionCount);
	ScrollIntoView(Selector(MeleeIndex));

	// V: bound, saved, the page rebuilt from inside the selector's own callback.
	const int32 Rebuilds = Controller()->GetRebuildCount();
	// Held weakly, so the test itself does not keep the old tree alive. The selectors are likewise
	// fetched as temporaries and not stored.
	TWeakPtr<SWidget> OldTree = Controller()->MenuWidget;
	ClickWidget(Selector(MeleeIndex));
	ASSERT_TRUE(Selector(MeleeIndex)->GetIsSelectingKey());
	EXPECT_EQ(Selector(MeleeIndex)->GetDisplayText().ToString().ToUtf8(), "Pulsa tecla / ESC cancela");
	TapKey(EKeys::V);
	EXPECT_EQ(GI.Preferences.Keys[MeleeIndex], EKeys::V);
	EXPECT_EQ(TupleOnDisk(), Tuple(GI.Preferences));
	EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 1);
	EXPECT_FALSE(OldTree.Pin()) << "the tree the selector sat in is gone";
	EXPECT_EQ(Selector(MeleeIndex)->GetDisplayText().ToString().ToUtf8(), "V");

	// A key held by another action: refused with its notice, the binding unchanged.
	RunFrames(1);
	// The frame just before laid out the rebuilt page. Without it the new selector would have no
	// position to click.
	ClickWidget(Selector(MeleeIndex));
	TapKey(EKeys::W);
	EXPECT_EQ(GI.Preferences.Keys[MeleeIndex], EKeys::V);
	EXPECT_FALSE(GI.Notice.IsEmpty());
	// W belongs to action 0, so the notice must contain the first action label.
	EXPECT_NE(GI.Notice.Find(GetActionLabels()[0]), INDEX_NONE) << "names the action holding W: " << GI.Notice.ToUtf8();
	EXPECT_EQ(Selector(MeleeIndex)->GetDisplayText().ToString().ToUtf8(), "V");

	// A gamepad key is ignored while waiting; Escape then cancels (and still reaches the pause, closing the menu).
	RunFrames(1);
	ClickWidget(Selector(MeleeIndex));
	TapKey(EKeys::Gamepad_FaceButton_Bottom);
	ASSERT_TRUE(Controller()->bMenuOpen);
	EXPECT_TRUE(Selector(MeleeIndex)->GetIsSelectingKey()) << "still waiting";
	// A strong pointer is needed here: Escape closes the menu, and the selector could not be found
	// through the tree afterwards.
	const TSharedPtr<SInputKeySelector> Waiting = Selector(MeleeIndex);
	TapKey(EKeys::Escape);
	EXPECT_FALSE(Waiting->GetIsSelectingKey());
	EXPECT_EQ(GI.Preferences.Keys[MeleeIndex], EKeys::V);
	EXPECT_FALSE(Controller()->bMenuOpen) << "ESC cancela y siempre abre la pausa: the pause closes the menu";

	// The left button: the click that starts waiting is not taken, the next one is.
	ASSERT_TRUE(GI.RebindAction(FireIndex, EKeys::G));
	// Escape closed the menu in the step before, so the page is opened again.
	ShowOptions(0);
	ScrollIntoView(Selector(MeleeIndex));
	ClickWidget(Selector(MeleeIndex));
	ASSERT_TRUE(Selector(MeleeIndex)->GetIsSelectingKey());
	EXPECT_EQ(GI.Preferences.Keys[MeleeIndex], EKeys::V);
	ClickWidget(Selector(MeleeIndex));
	EXPECT_EQ(GI.Preferences.Keys[MeleeIndex], EKeys::LeftMouseButton);
	EXPECT_EQ(Selector(MeleeIndex)->GetDisplayText().ToString(), EKeys::LeftMouseButton.GetDisplayName());

	ClickInView(TEXT("RESTAURAR TECLAS PREDETERMINADAS"));
	// Compares the whole key set, so fire must have its own key back as well as melee.
	EXPECT_TRUE(GI.Preferences.Keys == GetDefaultKeys());
	EXPECT_EQ(Selector(MeleeIndex)->GetDisplayText().ToString().ToUtf8(), "F");
}

// AYUDA ------------------------------------------------------------------------------------------------------------

TEST_F(FKVOptionsPageTest, HelpNamesTheReboundKeysEverywhere)
{
	UKVGameInstance& GI = *Instance();
	// Rebound before the page opens, since the help texts take the key names when they are built.
	ASSERT_TRUE(GI.RebindAction(MeleeIndex, EKeys::V));
	Controller()->OpenMenu(TEXT("AYUDA"));
	const FString MeleeLabel = GetActionLabels()[MeleeIndex];
	EXPECT_TRUE(FindTextBlockStartingWith(Root(), MeleeLabel + TEXT(": V")));
	const TSharedPtr<STextBlock> Hint = FindTextBlockStartingWith(Root(), TEXT("[V] remata"));
	ASSERT_TRUE(Hint) << "the finishing hint shows the new key";
	// Topic 1 is the finishing hint. Page and combat hint must draw on the same text, so the two
	// cannot name different keys.
	EXPECT_EQ(Hint->GetText().ToString(), GetHintTopicText(1, &GI));
	const TSharedPtr<STextBlock> Health = FindTextBlockStartingWith(Root(), TEXT("SALUD: "));
	ASSERT_TRUE(Health);
	EXPECT_NE(Health->GetText().ToString().Find(TEXT("Remata con [V] para recuperar 10%.")), INDEX_NONE);
	EXPECT_NE(Health->GetText().ToString().Find(TEXT("[R] inicia 5 s")), INDEX_NONE);
	const TSharedPtr<STextBlock> Objectives = FindTextBlockStartingWith(Root(), TEXT("OBJETIVOS: "));
	ASSERT_TRUE(Objectives);
	EXPECT_TRUE(Objectives->GetText().ToString().StartsWith(TEXT("OBJETIVOS: Destruccion: acopladores y nucleo.")));
	EXPECT_TRUE(Objectives->GetText().ToString().EndsWith(TEXT("[E].")));
	// Every topic's title and text, in order, each followed by its switch.
	for (int32 Topic = 0; Topic < 5; ++Topic)
	{
		SCOPED_TRACE(Topic);
		EXPECT_TRUE(FindTextBlockStartingWith(Root(), GetHintTopicTitle(Topic)));
	}
	// With no hint dismissed all five switches carry this label. A dismissed one reads differently
	// and would be missing from the count.
	EXPECT_EQ(ButtonsStartingWith(TEXT("DESCARTAR ESTA AYUDA EN COMBATE")).Num(), 5);
}

TEST_F(FKVOptionsPageTest, HintSwitchTogglesItsBitAndPutsTheMaskBackOnAFailedSave)
{
	UKVGameInstance& GI = *Instance();
	Controller()->OpenMenu(TEXT("AYUDA"));
	RunFrames(1);
	TArray<TSharedPtr<SButton>> Switches = ButtonsStartingWith(TEXT("DESCARTAR ESTA AYUDA"));
	ASSERT_EQ(Switches.Num(), 5);
	ScrollIntoView(Switches[2]);
	ClickWidget(ButtonsStartingWith(TEXT("DESCARTAR ESTA AYUDA"))[2]);
	// The switch at index 2 owns bit 2, and 1 << 2 is 4.
	EXPECT_EQ(GI.Preferences.DismissedHints, 4);
	EXPECT_EQ(TupleOnDisk(), Tuple(GI.Preferences));
	// A dismissed switch changes its label, so a search for one prefix would lose it and shift the
	// rest. Collecting both labels keeps the position equal to the topic.
	const std::vector<std::string> Labels = CollectButtonLabels(Root());
	std::vector<std::string> SwitchLabels;
	for (const std::string& Label : Labels)
	{
		if (Label.rfind("DESCARTAR", 0) == 0 || Label.rfind("VOLVER A MOSTRAR", 0) == 0)
		{
			SwitchLabels.push_back(Label);
		}
	}
	ASSERT_EQ(SwitchLabels.size(), 5u);
	EXPECT_EQ(SwitchLabels[2], "VOLVER A MOSTRAR EN COMBATE");
	EXPECT_EQ(SwitchLabels[1], "DESCARTAR ESTA AYUDA EN COMBATE");

	std::error_code Error;
	std::filesystem::create_directories(ProfilePath("preferences.json.writing"), Error);
	ASSERT_FALSE(Error);
	RunFrames(1);
	ScrollIntoView(ButtonsStartingWith(TEXT("DESCARTAR ESTA AYUDA"))[3]);
	// Topic 2 no longer carries this label, so the list holds topics 0, 1, 3 and 4 and index 3 is
	// topic 4. Its bit would make the mask 20, and the failed save has to bring back 4.
	ClickWidget(ButtonsStartingWith(TEXT("DESCARTAR ESTA AYUDA"))[3]);
	EXPECT_EQ(GI.Preferences.DismissedHints, 4) << "the mask the disk holds";
	EXPECT_EQ(ButtonsStartingWith(TEXT("VOLVER A MOSTRAR")).Num(), 1);
	EXPECT_NE(GI.Notice.Find(TEXT("No se aplicaron")), INDEX_NONE);
}

TEST_F(FKVOptionsPageTest, FeedbackIsAppendedWithItsFieldsAndTheNoteStaysWhenTheLineIsLost)
{
	UKVGameInstance& GI = *Instance();
	// Fixed values, so that the logged detail can be compared word for word. The quotes in the
	// note show that it is escaped for JSON.
	GI.Profile->Run.Seed = 73129;
	GI.FeedbackCategory = 1;
	GI.FeedbackScore = 4;
	GI.FeedbackNote = TEXT("la guardia \"frontal\" corta");
	Controller()->OpenMenu(TEXT("AYUDA"));
	const TArray<TSharedPtr<SWidget>> Boxes = WidgetsOfType(TEXT("SEditableTextBox"));
	ASSERT_EQ(Boxes.Num(), 1);
	EXPECT_EQ(StaticCastSharedPtr<SEditableTextBox>(Boxes[0])->GetText().ToString(), GI.FeedbackNote)
		<< "the note survives the rebuild";
	ClickInView(TEXT("GUARDAR OBSERVACION EN events.jsonl"));
	const std::string Log = ReadBytes(ProfilePath("events.jsonl"));
	const std::string Kind = "\"kind\":\"human_feedback\"";
	const size_t First = Log.find(Kind);
	ASSERT_NE(First, std::string::npos) << Log;
	// The search starts again just past the first match, so a second feedback line anywhere in the
	// log fails the test.
	EXPECT_EQ(Log.find(Kind, First + 1), std::string::npos) << "one line";
	EXPECT_NE(Log.find("\"detail\":\"category=MODS score=4 seed=73129 note=la guardia \\\"frontal\\\" corta\""),
		std::string::npos)
		<< Log;
	EXPECT_TRUE(GI.FeedbackNote.IsEmpty());
	EXPECT_EQ(GI.Notice.ToUtf8(), "Observacion guardada localmente. Gracias; no cuenta como aceptacion automatica.");
	EXPECT_TRUE(StaticCastSharedPtr<SEditableTextBox>(WidgetsOfType(TEXT("SEditableTextBox"))[0])->GetText().IsEmpty());

	// The log cannot be appended to: the player is not told the note was kept, and it stays in the box.
	std::filesystem::remove(ProfilePath("events.jsonl"));
	std::error_code Error;
	// The log file had to be removed first, because a directory cannot be created where a file
	// stands. With the directory there, opening the log for appending fails.
	std::filesystem::create_directories(ProfilePath("events.jsonl"), Error);
	ASSERT_FALSE(Error);
	// The note is put straight into the instance. The box shows it only because the page is built
	// again after the failed click.
	GI.FeedbackNote = TEXT("segunda nota");
	ClickInView(TEXT("GUARDAR OBSERVACION EN events.jsonl"));
	EXPECT_EQ(GI.FeedbackNote.ToUtf8(), "segunda nota");
	EXPECT_EQ(GI.Notice.Find(TEXT("Observacion guardada")), INDEX_NONE) << GI.Notice.ToUtf8();
	EXPECT_NE(GI.Notice.Find(TEXT("events.jsonl")), INDEX_NONE) << GI.Notice.ToUtf8();
	EXPECT_EQ(StaticCastSharedPtr<SEditableTextBox>(WidgetsOfType(TEXT("SEditableTextBox"))[0])->GetText().ToString(),
		GI.FeedbackNote);
}

TEST_F(FKVOptionsPageTest, FeedbackNoteKeepsTheFirstTwoThousandUnitsWithoutHalfAPair)
{
	// The two halves of one UTF-16 surrogate pair, kept apart so that the cases can place the pair
	// on either side of the limit.
	const FString High(TEXT("\xD83D"));
	const FString Low(TEXT("\xDE00"));
	const FString Plain2000 = FString::ChrN(2000, TEXT('a'));
	// The limit is 2000 units. With 1999 letters and a pair, a plain cut would keep the first half
	// as unit 2000, so the pair goes whole and 1999 remain. With 1998 letters the pair fills units
	// 1999 and 2000, and only the final b is dropped.
	const struct
	{
		const char* Name;
		FString Text;
		int32 ExpectedUnits;
	} Cases[] = {
		{"short", FString(TEXT("hola")), 4},
		{"exactly 2000", Plain2000, 2000},
		{"2001 plain", Plain2000 + TEXT("b"), 2000},
		{"pair at units 2000-2001", FString::ChrN(1999, TEXT('a')) + High + Low, 1999},
		{"pair at units 1999-2000", FString::ChrN(1998, TEXT('a')) + High + Low + TEXT("b"), 2000},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The change handler is called directly. No page is open, so only the cut itself is
		// tested.
		Controller()->OnFeedbackNoteChanged(Case.Text);
		EXPECT_EQ(Instance()->FeedbackNote.Len(), Case.ExpectedUnits);
		EXPECT_EQ(Instance()->FeedbackNote, Case.Text.Left(Case.ExpectedUnits));
	}
}

// A walk with scripted input ---------------------------------------------------------------------------------------

TEST_F(FKVOptionsPageTest, HeadlessWalkThroughTheSubTabsTheSliderAndTheFeedbackBox)
{
	UKVGameInstance& GI = *Instance();
	Controller()->OpenMenu(TEXT("MISION"));
	RunFrames(1);
	ClickButton(TEXT("OPCIONES"));
	ASSERT_EQ(GI.MenuPage, FString(TEXT("OPCIONES")));
	// AUDIO comes twice: the second visit shows that a sub-tab opens the same after the others,
	// and it leaves the sliders on screen for the next step.
	const struct
	{
		const TCHAR* Label;
		int32 Tab;
		const TCHAR* FirstRow; // the first row under the sub-tab row
	} SubTabs[] = {
		{TEXT("AUDIO"), 1, TEXT("VOLUMEN / efectos sinteticos provisionales")},
		{TEXT("GRAFICOS"), 2, TEXT("Los cambios se guardan solo al confirmar.")},
		{TEXT("LECTURA / ESCALA"), 3, TEXT("Tamano del texto: 100% / cambiar")},
		{TEXT("CONTROLES"), 0, TEXT("Pulsa una tecla para reasignar.")},
		{TEXT("AUDIO"), 1, TEXT("VOLUMEN / efectos sinteticos provisionales")},
	};
	for (const auto& SubTab : SubTabs)
	{
		SCOPED_TRACE(FString(SubTab.Label).ToUtf8());
		RunFrames(1);
		ClickButton(SubTab.Label);
		EXPECT_EQ(GI.OptionsTab, SubTab.Tab);
		const std::vector<FMenuRow> Rows = DumpRows(BodyBox());
		// Row 1 is the row of sub-tabs, row 2 the first line of the chosen tab, and the last row
		// names the save folder on every tab.
		ASSERT_GE(Rows.size(), 4u);
		EXPECT_EQ(Rows[1].Text, "CONTROLES | AUDIO | GRAFICOS | LECTURA / ESCALA");
		EXPECT_EQ(Rows[2].Text.rfind(FString(SubTab.FirstRow).ToUtf8(), 0), 0u) << Rows[2].Text;
		EXPECT_EQ(Rows.back().Text, "Guardados de este perfil: " + GI.SaveDir.ToUtf8());
	}

	// The master slider dragged by the pointer from 20 % to about 31 % of its track: 0.3 once snapped.
	RunFrames(1);
	const TSharedPtr<SSlider> Master = CollectSliders(Root())[0];
	const FGeometry& Track = Master->GetCachedGeometry();
	// The centre of the thumb travels from half its width inside the left edge to half its width
	// inside the right edge. A value v therefore lies at Left + v * Usable, not at v times the
	// full width.
	const double Usable = Track.GetLocalSize().X - SSlider::ThumbWidthPx;
	const double Left = Track.GetAbsolutePosition().X + SSlider::ThumbWidthPx / 2.0;
	const double Y = Track.GetAbsolutePosition().Y + Track.GetLocalSize().Y / 2.0;
	MovePointer(FVector2D(Left + 0.2 * Usable, Y));
	Events.Add(KeyEvent(EKeys::LeftMouseButton, IE_Pressed, Pointer));
	RunFrames(1);
	// The press alone already moves the value to the pointer, before any drag.
	EXPECT_FLOAT_EQ(GI.Preferences.MasterVolume, 0.2f);
	MovePointer(FVector2D(Left + 0.31 * Usable, Y));
	RunFrames(1);
	Events.Add(KeyEvent(EKeys::LeftMouseButton, IE_Released, Pointer));
	RunFrames(1);
	// An exact comparison: 0.31 must have become the float 0.3 itself, not a value close to it.
	EXPECT_EQ(GI.Preferences.MasterVolume, 0.3f) << "snapped to the step";
	EXPECT_EQ(TupleOnDisk(), Tuple(GI.Preferences)) << "saved";
	EXPECT_EQ(FindTextBlockStartingWith(Root(), TEXT("General: "))->GetText().ToString().ToUtf8(), "General: 30%");

	// AYUDA by its tab; a note typed into the box never reaches the mech.
	ClickButton(TEXT("AYUDA"));
	RunFrames(1);
	const TSharedPtr<SWidget> Box = WidgetsOfType(TEXT("SEditableTextBox"))[0];
	ScrollIntoView(Box);
	ClickWidget(WidgetsOfType(TEXT("SEditableTextBox"))[0]);
	QueueKey(EKeys::W, IE_Pressed);
	// The key and the character it types arrive as separate events. The key event is the one that
	// could reach the mech, the text event the one that fills the box.
	Events.Add(SlateTest::TextEvent(TEXT("W")));
	RunFrames(1);
	EXPECT_FALSE(Controller()->PlayerInput->IsPressed(EKeys::W)) << "the box took the key";
	QueueKey(EKeys::W, IE_Released);
	Events.Add(SlateTest::TextEvent(TEXT("ASD es lento")));
	RunFrames(1);
	// The second text lands after the W already in the box, which shows that the focus stayed
	// there between frames.
	EXPECT_EQ(GI.FeedbackNote.ToUtf8(), "WASD es lento");
	const int32 Rebuilds = Controller()->GetRebuildCount();
	ClickButton(TEXT("OPCIONES"));
	ClickButton(TEXT("AYUDA"));
	EXPECT_EQ(Controller()->GetRebuildCount(), Rebuilds + 2) << "typing rebuilt nothing";
	// The box was built anew by the return to this page, so its text can only come from the note
	// kept in the instance.
	EXPECT_EQ(StaticCastSharedPtr<SEditableTextBox>(WidgetsOfType(TEXT("SEditableTextBox"))[0])->GetText().ToString(),
		GI.FeedbackNote)
		<< "the note survives page changes";

	TapKey(EKeys::Escape);
	EXPECT_FALSE(Controller()->bMenuOpen);
	EXPECT_FALSE(Controller()->IsPaused());
}

// The tab number is not limited to the four sub-tabs: 4, -1 and 1000 must open the same reading
// page as 3.
TEST_F(FKVOptionsPageTest, AnyTabOutsideZeroToTwoIsReadingAndTheSubTabsAreEqualAndUnlit)
{
	for (const int32 Tab : {3, 4, -1, 1000})
	{
		SCOPED_TRACE(Tab);
		ShowOptions(Tab);
		const std::vector<FMenuRow> Rows = DumpRows(BodyBox());
		ASSERT_GE(Rows.size(), 3u);
		EXPECT_EQ(Rows[2].Text.rfind("Tamano del texto: ", 0), 0u);
		// The scroll key carries the raw number, so tab 1000 gives OPCIONES/1000 although it shows
		// the same page as tab 3.
		EXPECT_EQ(Controller()->GetScrollKey(), FString::Printf(TEXT("OPCIONES/%d"), Tab));
	}
	// Slot 1 of the body is the row of sub-tabs. It is read from the last page the loop opened.
	const std::vector<FMenuRow> SubTabs =
		DumpRows(static_cast<SBoxPanel*>(BodyBox().Get())->GetSlotAt(1)->Widget.ToSharedPtr());
	ASSERT_EQ(SubTabs.size(), 4u);
	for (size_t Index = 0; Index < SubTabs.size(); ++Index)
	{
		EXPECT_TRUE(SubTabs[Index].bFill);
		EXPECT_TRUE(SameColour(SubTabs[Index].Colour, Palette::Button)) << "the sub-tab on screen is not lit";
		// The gap between buttons is the left padding of the later one, so the first has none and
		// sits flush with the edge.
		EXPECT_EQ(SubTabs[Index].Padding.Left, Index == 0 ? 0.0f : 6.0f);
	}
}
} // namespace
