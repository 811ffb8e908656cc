/*
 * Feeds hand-made SDL events through the SDL queue and checks what the engine makes of them. The
 * table tests call the event pump directly and compare its output, turned into text lines, with
 * the expected lines. The other tests hand the pump to the engine and run frames, then look at the
 * pawn's recorded calls, the control rotation and the requested mouse state. The pump applies the
 * controller's input mode while polling, so a mode has to be settled by one poll or frame before
 * relative motion is queued. SDL video must start before the pump is made and stop after it is
 * destroyed.
 */
#include "Engine/SdlPlatformEvents.h"

#include "Engine/Engine/InputTestActors.h"
#include "Engine/Engine/WorldTestFixture.h"
#include "Engine/PlayerInput.h"
#include "Engine/World.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Absorbs float rounding in scaled values such as 10 counts of mouse motion becoming 0.7.
constexpr float Tolerance = 1e-4f;

const char* EventName(EInputEvent Event)
{
	switch (Event)
	{
		case IE_Pressed:
			return "Pressed";
		case IE_Released:
			return "Released";
		case IE_Repeat:
			return "Repeat";
		default:
			return "Other";
	}
}

// One line per translated event: "Key W Pressed 1", "Axis MouseX 0.7000", "PointerMove 100,50", ...
std::string Describe(const FPlatformInputEvent& Event)
{
	// Zeroed so that a kind without a case gives an empty line, which shows up as a mismatch,
	// instead of stray memory. Longer text is cut to the buffer by snprintf.
	char Buffer[160] = {};
	switch (Event.Kind)
	{
		case EPlatformInputKind::Key:
			std::snprintf(Buffer, sizeof(Buffer), "Key %s %s %g", Event.Key.ToString().ToUtf8().c_str(),
				EventName(Event.Event), static_cast<double>(Event.Value));
			break;
		case EPlatformInputKind::Axis:
			// Fixed to four decimals because the lines are compared as exact strings; float noise
			// in a value like 0.28 would otherwise fail the match.
			std::snprintf(Buffer, sizeof(Buffer), "Axis %s %.4f", Event.Key.ToString().ToUtf8().c_str(),
				static_cast<double>(Event.Value));
			break;
		case EPlatformInputKind::PointerMove:
			std::snprintf(Buffer, sizeof(Buffer), "PointerMove %g,%g", Event.Position.X, Event.Position.Y);
			break;
		case EPlatformInputKind::Text:
			std::snprintf(Buffer, sizeof(Buffer), "Text %s", Event.Text.ToUtf8().c_str());
			break;
		case EPlatformInputKind::FocusLost:
			return "FocusLost";
		case EPlatformInputKind::FocusGained:
			return "FocusGained";
		case EPlatformInputKind::Resized:
			std::snprintf(Buffer, sizeof(Buffer), "Resized %dx%d", Event.Width, Event.Height);
			break;
		case EPlatformInputKind::Quit:
			return "Quit";
	}
	return Buffer;
}

// The state follows from the type, so the two cannot disagree. Only the keycode is filled in and
// the scancode stays 0, so the expected names have to come from the keycode.
SDL_Event KeyboardEvent(uint32 Type, SDL_Keycode Keycode, uint8 Repeat = 0)
{
	SDL_Event Event{};
	Event.type = Type;
	Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
	Event.key.repeat = Repeat;
	Event.key.keysym.sym = Keycode;
	return Event;
}

SDL_Event MouseButtonEvent(uint32 Type, uint8 Button)
{
	SDL_Event Event{};
	Event.type = Type;
	Event.button.button = Button;
	Event.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
	Event.button.x = 300;
	Event.button.y = 200;
	return Event;
}

// Y is positive for a turn away from the user; with SDL_MOUSEWHEEL_FLIPPED the sign means the
// opposite, so Y = 1 is expected as a turn down.
SDL_Event WheelEvent(int32 Y, uint32 Direction)
{
	SDL_Event Event{};
	Event.type = SDL_MOUSEWHEEL;
	Event.wheel.y = Y;
	Event.wheel.direction = Direction;
	return Event;
}

SDL_Event MotionEvent(int32 X, int32 Y, int32 RelX, int32 RelY)
{
	SDL_Event Event{};
	Event.type = SDL_MOUSEMOTION;
	Event.motion.x = X;
	Event.motion.y = Y;
	Event.motion.xrel = RelX;
	Event.motion.yrel = RelY;
	return Event;
}

SDL_Event TextEvent(const char* Utf8)
{
	SDL_Event Event{};
	Event.type = SDL_TEXTINPUT;
	// Copies at most one byte less than the array holds; the event was zeroed, so the last byte
	// remains the terminator.
	std::strncpy(Event.text.text, Utf8, sizeof(Event.text.text) - 1);
	return Event;
}

SDL_Event ControllerButtonEvent(uint32 Type, uint8 Button)
{
	SDL_Event Event{};
	Event.type = Type;
	Event.cbutton.button = Button;
	Event.cbutton.state = Type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
	return Event;
}

SDL_Event ControllerAxisEvent(uint8 Axis, int16 Value)
{
	SDL_Event Event{};
	Event.type = SDL_CONTROLLERAXISMOTION;
	Event.caxis.axis = Axis;
	Event.caxis.value = Value;
	return Event;
}

// For a size change the two data values are the new width and height; the focus events leave them
// at 0.
SDL_Event WindowEvent(uint8 WindowEventId, int32 Data1 = 0, int32 Data2 = 0)
{
	SDL_Event Event{};
	Event.type = SDL_WINDOWEVENT;
	Event.window.event = WindowEventId;
	Event.window.data1 = Data1;
	Event.window.data2 = Data2;
	return Event;
}

SDL_Event QuitEvent()
{
	SDL_Event Event{};
	Event.type = SDL_QUIT;
	return Event;
}

// SDL with its dummy video driver (no display needed), the SDL pump, and an engine whose player controls a
// pawn bound like the game's mech.
class FSdlPlatformEventsTest : public FEngineFixture
{
protected:
	void SetUp() override
	{
		// Must come before the video subsystem starts, because SDL chooses its driver at that
		// point.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
		// Set only after a successful start, so that TearDown does not quit a subsystem that never
		// came up when the ASSERT above returns early.
		bVideoStarted = true;
		SDL_StartTextInput();
		Events = std::make_unique<FSdlPlatformEvents>();
		ASSERT_TRUE(Events->IsReady());
		// Collects and discards whatever SDL queued while starting, so that the first poll returns
		// only what a test pushed.
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

		// The pump is not given to the engine here. The table tests poll it themselves, and an
		// engine polling in its own frames would take their events first.
		StartEngine(AInputTestGameMode::StaticClass());
		Controller = Cast<AInputTestController>(World->GetFirstPlayerController());
		ASSERT_NE(Controller, nullptr);
		Pawn = Cast<AInputTestPawn>(Controller->GetPawn());
		ASSERT_NE(Pawn, nullptr);
		ApplyInputTestBindings(*Controller->PlayerInput, DefaultInputTestBindings);
		RunFrames(1);
	}

	// The order matters: the engine drops its raw pointer before the pump is destroyed, and the
	// pump goes before SDL video stops. Engine may still be null if SetUp stopped at an early
	// ASSERT.
	void TearDown() override
	{
		if (Engine != nullptr)
		{
			Engine->SetPlatformEvents(nullptr);
		}
		Events.reset();
		if (bVideoStarted)
		{
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		FEngineFixture::TearDown();
	}

	// Lets the pump apply the controller's mouse mode first: SDL drops queued motion when relative mode starts.
	void SettleMouseMode() { EXPECT_TRUE(PollDescribed().empty()); }

	// Takes a copy because SDL_PushEvent wants a non-const pointer; SDL copies the event into its
	// queue. A result of 1 means queued, 0 filtered out. A failed ASSERT leaves only this helper,
	// not the calling test.
	void Push(SDL_Event Event) { ASSERT_EQ(SDL_PushEvent(&Event), 1) << SDL_GetError(); }

	// Polls the pump without running an engine frame, so the lines show the translation alone,
	// before any binding sees it.
	std::vector<std::string> PollDescribed()
	{
		TArray<FPlatformInputEvent> Translated;
		Events->PollEvents(Controller, Translated);
		std::vector<std::string> Lines;
		for (const FPlatformInputEvent& Event : Translated)
		{
			Lines.push_back(Describe(Event));
		}
		return Lines;
	}

	std::unique_ptr<FSdlPlatformEvents> Events;
	AInputTestController* Controller = nullptr;
	AInputTestPawn* Pawn = nullptr;
	bool bVideoStarted = false;
};

struct FTranslationCase
{
	// Becomes part of the test's name, so it must be unique and use only letters and digits.
	const char* Name;
	bool bGameAndUi; // false: game-only mode (relative mouse)
	std::vector<SDL_Event> Pushed;
	std::vector<std::string> Expected;
};

// Mouse motion is scaled by 0.07 per count and Y is turned so that up is positive: (10, -4) gives
// 0.7 and 0.28. An axis with no motion yields no line, so (-3, 0) gives only MouseX -0.21. A wheel
// step has no held state, so it arrives as a press, a release and an axis value. A key the engine
// has no name for yields nothing.
std::vector<FTranslationCase> TranslationCases()
{
	// Stick values are divided by their full range after a dead zone: 4000 of 32767 is about 0.12
	// and reads as 0, yet still produces a line. SDL counts stick Y downwards, so -32767 becomes
	// 1. A trigger reports its axis first and then a button press or release.
	return {
		{"KeyW", false, {KeyboardEvent(SDL_KEYDOWN, SDLK_w), KeyboardEvent(SDL_KEYUP, SDLK_w)},
			{"Key W Pressed 1", "Key W Released 0"}},
		{"AutoRepeat", false, {KeyboardEvent(SDL_KEYDOWN, SDLK_w, 1)}, {"Key W Repeat 1"}},
		{"DigitsAreNamedKeys", false, {KeyboardEvent(SDL_KEYDOWN, SDLK_1), KeyboardEvent(SDL_KEYDOWN, SDLK_2)},
			{"Key One Pressed 1", "Key Two Pressed 1"}},
		{"SpecialKeys", false,
			{KeyboardEvent(SDL_KEYDOWN, SDLK_SPACE), KeyboardEvent(SDL_KEYDOWN, SDLK_LSHIFT),
				KeyboardEvent(SDL_KEYDOWN, SDLK_LCTRL), KeyboardEvent(SDL_KEYDOWN, SDLK_ESCAPE),
				KeyboardEvent(SDL_KEYDOWN, SDLK_BACKQUOTE), KeyboardEvent(SDL_KEYDOWN, SDLK_RETURN),
				KeyboardEvent(SDL_KEYDOWN, SDLK_UP), KeyboardEvent(SDL_KEYDOWN, SDLK_F11),
				KeyboardEvent(SDL_KEYDOWN, SDLK_RALT), KeyboardEvent(SDL_KEYDOWN, SDLK_LGUI)},
			{"Key SpaceBar Pressed 1", "Key LeftShift Pressed 1", "Key LeftControl Pressed 1", "Key Escape Pressed 1",
				"Key Tilde Pressed 1", "Key Enter Pressed 1", "Key Up Pressed 1", "Key F11 Pressed 1",
				"Key RightAlt Pressed 1", "Key LeftCommand Pressed 1"}},
		{"KeyOutsideTheTable", false, {KeyboardEvent(SDL_KEYDOWN, SDLK_AUDIONEXT)}, {}},
		{"MouseButtons", false,
			{MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT),
				MouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT),
				MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
				MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)},
			{"Key RightMouseButton Pressed 1", "Key RightMouseButton Released 0", "Key LeftMouseButton Pressed 1",
				"Key ThumbMouseButton Pressed 1"}},
		{"WheelUpIsAnImpulse", false, {WheelEvent(1, SDL_MOUSEWHEEL_NORMAL)},
			{"Key MouseScrollUp Pressed 1", "Key MouseScrollUp Released 0", "Axis MouseWheelAxis 1.0000"}},
		{"FlippedWheelTurnsDown", false, {WheelEvent(1, SDL_MOUSEWHEEL_FLIPPED)},
			{"Key MouseScrollDown Pressed 1", "Key MouseScrollDown Released 0", "Axis MouseWheelAxis -1.0000"}},
		{"RelativeMotionInGameOnlyMode", false, {MotionEvent(640, 360, 10, -4)},
			{"Axis MouseX 0.7000", "Axis MouseY 0.2800"}},
		{"HorizontalMotionOnly", false, {MotionEvent(640, 360, -3, 0)}, {"Axis MouseX -0.2100"}},
		{"PointerMotionInGameAndUiMode", true, {MotionEvent(100, 50, 10, -4)}, {"PointerMove 100,50"}},
		{"TypedText", true, {TextEvent("\xC3\xA9")}, {"Text \xC3\xA9"}},
		{"ControllerButton", false,
			{ControllerButtonEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A),
				ControllerButtonEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A)},
			{"Key Gamepad_FaceButton_Bottom Pressed 1", "Key Gamepad_FaceButton_Bottom Released 0"}},
		{"SticksWithDeadZoneAndUpPositive", false,
			{ControllerAxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 4000),
				ControllerAxisEvent(SDL_CONTROLLER_AXIS_LEFTY, -32767),
				ControllerAxisEvent(SDL_CONTROLLER_AXIS_RIGHTX, 32767)},
			{"Axis Gamepad_LeftX 0.0000", "Axis Gamepad_LeftY 1.0000", "Axis Gamepad_RightX 1.0000"}},
		{"TriggerIsAnAxisAndAButton", false,
			{ControllerAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767),
				ControllerAxisEvent(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)},
			{"Axis Gamepad_RightTriggerAxis 1.0000", "Key Gamepad_RightTrigger Pressed 1",
				"Axis Gamepad_RightTriggerAxis 0.0000", "Key Gamepad_RightTrigger Released 0"}},
		{"WindowFocusSizeAndQuit", false,
			{WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
				WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), QuitEvent()},
			{"FocusLost", "FocusGained", "Resized 800x600", "Quit"}},
	};
}

class FSdlTranslation : public FSdlPlatformEventsTest, public testing::WithParamInterface<FTranslationCase>
{
};

TEST_P(FSdlTranslation, QueuedSdlEventsArriveAsEngineKeysAndAxisValues)
{
	const FTranslationCase& Case = GetParam();
	if (Case.bGameAndUi)
	{
		Controller->SetInputMode(FInputModeGameAndUI());
	}
	// Comes after the mode change and before the pushes: this poll applies the mode, and motion
	// queued earlier could be lost in the switch.
	SettleMouseMode();
	for (const SDL_Event& Event : Case.Pushed)
	{
		Push(Event);
	}
	EXPECT_EQ(PollDescribed(), Case.Expected);
}

// The rows are built when the tests are registered, before any SetUp, which works because they
// only fill plain structs and never call into SDL.
INSTANTIATE_TEST_SUITE_P(Table, FSdlTranslation, testing::ValuesIn(TranslationCases()),
	[](const testing::TestParamInfo<FTranslationCase>& Info) { return std::string(Info.param.Name); });

TEST_F(FSdlPlatformEventsTest, PumpedEventsDriveThePawnsBindingsInTheSameFrame)
{
	Engine->SetPlatformEvents(Events.get());
	// Lets the engine's first poll switch to relative mouse, so the motion pushed below is not
	// dropped.
	RunFrames(1);
	const FRotator Before = Controller->GetControlRotation();
	Push(KeyboardEvent(SDL_KEYDOWN, SDLK_SPACE));
	Push(KeyboardEvent(SDL_KEYDOWN, SDLK_w));
	Push(MotionEvent(640, 360, 10, 0));
	RunFrames(1);
	// Only the jump counts as a call; W feeds the forward axis and appears in ForwardValues
	// instead.
	EXPECT_EQ(Pawn->Calls.Num(), 1);
	EXPECT_EQ(Pawn->Calls[0].ToUtf8(), "Jump.Pressed");
	ASSERT_FALSE(Pawn->ForwardValues.IsEmpty());
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 1.0f, Tolerance);
	ASSERT_FALSE(Pawn->TurnValues.IsEmpty());
	EXPECT_NEAR(Pawn->TurnValues.Last(), 0.7f, Tolerance);
	// The turn input of 10 * 0.07 = 0.7 is scaled by 2.5 on its way to the control rotation: 1.75
	// degrees.
	EXPECT_NEAR(Controller->GetControlRotation().Yaw - Before.Yaw, 1.75, 1e-3);

	// No key-up for W was ever pushed, so only the flush can release it and bring the forward
	// value back to 0.
	Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
	RunFrames(1);
	EXPECT_EQ(Controller->FlushCount, 1) << "losing the window's focus flushes the keys";
	EXPECT_FALSE(Controller->PlayerInput->IsPressed(EKeys::W));
	EXPECT_NEAR(Pawn->ForwardValues.Last(), 0.0f, Tolerance);

	Push(QuitEvent());
	RunFrames(1);
	EXPECT_TRUE(Engine->IsExitRequested());
}

TEST_F(FSdlPlatformEventsTest, InputModeDecidesRelativeMouseAndTheCursor)
{
	Engine->SetPlatformEvents(Events.get());
	// The requests are updated while the pump is polled, so each change below needs a frame before
	// it can be checked.
	RunFrames(1);
	EXPECT_TRUE(Events->IsRelativeMouseRequested()) << "game-only mode captures the mouse";
	EXPECT_FALSE(Events->IsCursorShownRequested());

	Controller->SetInputMode(FInputModeGameAndUI());
	Controller->bShowMouseCursor = true;
	const FRotator Before = Controller->GetControlRotation();
	// Queued in the same frame as the mode change, so it also shows that the new mode is applied
	// before the motion is translated.
	Push(MotionEvent(100, 100, 25, 25));
	RunFrames(1);
	EXPECT_FALSE(Events->IsRelativeMouseRequested());
	EXPECT_TRUE(Events->IsCursorShownRequested());
	EXPECT_EQ(Controller->GetControlRotation(), Before) << "a free cursor does not turn the view";

	// The cursor follows this flag on its own; the input mode stays at game and UI.
	Controller->bShowMouseCursor = false;
	RunFrames(1);
	EXPECT_FALSE(Events->IsCursorShownRequested());
}
} // namespace
