/*
 * Checks how a slider turns pointer positions and arrow keys into values, and when it reports
 * them. Most tests call the mouse handlers directly with a hand-made geometry, so no application
 * or layout is involved; one puts the slider in a shown tree to cover capture and focus. The
 * expected values rest on one formula: the pointer's distance along the usable track, limited to 0
 * to 1, then rounded to the nearest step.
 */
#include "Slate/Slider.h"

#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
constexpr float VolumeStep = 0.05f;

// The button is given both as the one that caused the event and as held down, so the same event
// serves for presses, moves and releases.
FPointerEvent LeftButtonAt(const FVector2D& Position)
{
	TSet<FKey> Pressed;
	Pressed.Add(EKeys::LeftMouseButton);
	return FPointerEvent(Position, EKeys::LeftMouseButton, Pressed, 0.0f, 123456789u);
}

// The handler captures this, so a fixture must stay where it was made: a copy's slider would still
// report into the first one's list.
struct FSliderFixture
{
	std::vector<float> Reported;
	TSharedRef<SSlider> Slider = SNew(SSlider)
									 .Value(0.75f)
									 .StepSize(VolumeStep)
									 .OnValueChanged([this](float Value) { Reported.push_back(Value); });
};
} // namespace

// The preference check's gesture: press and release at (100, 20), the middle of a 200 x 40 geometry at scale 1.
TEST(SSlider, APressInTheMiddleOfTheGeometryGivesExactlyOneHalf)
{
	FSliderFixture Fixture;
	const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200.0, 40.0), FVector2D::ZeroVector, 1.0f);
	EXPECT_TRUE(Fixture.Slider->OnMouseButtonDown(Geometry, LeftButtonAt(FVector2D(100.0, 20.0))).IsEventHandled());
	EXPECT_TRUE(Fixture.Slider->OnMouseButtonUp(Geometry, LeftButtonAt(FVector2D(100.0, 20.0))).IsEventHandled());
	// (100 - 6) / 188 is 0.5, ten steps of 0.05. The comparison is exact on purpose, so snapping
	// may not leave a rounding error.
	EXPECT_EQ(Fixture.Slider->GetValue(), 0.5f);
	// One entry for two events: the release at the same place changes nothing and reports nothing.
	EXPECT_EQ(Fixture.Reported, std::vector<float>({0.5f}));
}

struct FPositionCase
{
	const char* Name;
	double X;
	float Expected;
};

// The track leaves half a thumb (6 px) at each end: 188 usable pixels of the 200.
const FPositionCase PositionCases[] = {
	{"LeftEnd", 6.0, 0.0f},
	{"LeftOfTheTrack", -40.0, 0.0f},
	{"RightEnd", 194.0, 1.0f},
	{"RightOfTheTrack", 260.0, 1.0f},
	{"SnapsDownToAStep", 6.0 + 188.0 * 0.26, 0.25f},
	{"SnapsUpToAStep", 6.0 + 188.0 * 0.33, 0.35f},
	{"ThreeQuarters", 6.0 + 188.0 * 0.75, 0.75f},
};

using FSliderPositions = testing::TestWithParam<FPositionCase>;

// With steps of 0.05, a fraction of 0.26 is 5.2 steps and gives 0.25, while 0.33 is 6.6 steps and
// gives 0.35. At x = -40 the fraction is negative and is held at 0.
TEST_P(FSliderPositions, ThePointersFractionOfTheTrackIsSnappedToTheStep)
{
	const FPositionCase& Case = GetParam();
	FSliderFixture Fixture;
	const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200.0, 40.0));
	EXPECT_EQ(Fixture.Slider->PositionToValue(Geometry, FVector2D(Case.X, 20.0)), Case.Expected);
	// A geometry elsewhere on screen means the same.
	const FGeometry Moved = FGeometry::MakeRoot(FVector2D(200.0, 40.0), FVector2D(300.0, 500.0));
	// Only the horizontal offset matters: this point is 10 px below the top edge where the first
	// was 20, and the value is the same.
	EXPECT_EQ(Fixture.Slider->PositionToValue(Moved, FVector2D(300.0 + Case.X, 510.0)), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FSliderPositions, testing::ValuesIn(PositionCases),
	[](const testing::TestParamInfo<FPositionCase>& Info) { return std::string(Info.param.Name); });

TEST(SSlider, OnlyUserChangesAreReportedAndOnlyWhenTheValueChanges)
{
	FSliderFixture Fixture;
	Fixture.Slider->SetValue(0.3f);
	EXPECT_EQ(Fixture.Slider->GetValue(), 0.3f);
	EXPECT_TRUE(Fixture.Reported.empty());

	const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200.0, 40.0));
	// Set to what a press at x = 100 yields, so that press is handled without changing the value.
	Fixture.Slider->SetValue(0.5f);
	(void)Fixture.Slider->OnMouseButtonDown(Geometry, LeftButtonAt(FVector2D(100.0, 20.0)));
	EXPECT_TRUE(Fixture.Reported.empty()) << "pressing at the value it already has is no change";
	(void)Fixture.Slider->OnMouseMove(Geometry, LeftButtonAt(FVector2D(194.0, 20.0)));
	(void)Fixture.Slider->OnMouseButtonUp(Geometry, LeftButtonAt(FVector2D(194.0, 20.0)));
	(void)Fixture.Slider->OnMouseMove(Geometry, LeftButtonAt(FVector2D(6.0, 20.0)));
	// The last move still lists the left button as held, yet it is ignored: dragging begins with
	// the slider's own press and ends with its release, whatever the event says is down.
	EXPECT_EQ(Fixture.Reported, std::vector<float>({1.0f})) << "moves after the release do not drag";
	// Another button neither drags nor changes anything.
	TSet<FKey> Right;
	Right.Add(EKeys::RightMouseButton);
	const FPointerEvent RightPress(FVector2D(6.0, 20.0), EKeys::RightMouseButton, Right);
	EXPECT_FALSE(Fixture.Slider->OnMouseButtonDown(Geometry, RightPress).IsEventHandled());
	// Had this press been accepted, x = 6 would have brought the value to 0.
	EXPECT_EQ(Fixture.Slider->GetValue(), 1.0f);
}

TEST(SSlider, InTheTreeTheSliderDragsWhileCapturedAndStepsWithTheArrowKeys)
{
	FSliderFixture Fixture;
	// Padding of 20 px on each side of a 240 px viewport leaves the slider 200 px wide, so x = 120
	// is its middle and gives 0.5.
	const TSharedRef<SVerticalBox> Column =
		SNew(SVerticalBox) + SVerticalBox::Slot().Padding(20.0f, 0.0f)[Fixture.Slider];
	FShownTree Tree;
	Tree.Show(Column);
	Tree.Layout(FViewportSize{240, 100});
	// The slider spans x 20..220 and y 0..20.
	EXPECT_TRUE(PressAt(Tree.Application, FVector2D(120.0, 10.0)));
	EXPECT_EQ(Tree.Application.GetMouseCaptor(), Fixture.Slider.ToSharedPtr());
	EXPECT_EQ(Tree.Application.GetKeyboardFocusedWidget(), Fixture.Slider.ToSharedPtr());
	// This point lies outside the slider and the viewport; the move arrives only because the press
	// captured the mouse, and it drags the value to 0.
	EXPECT_TRUE(Tree.Application.ProcessInputEvent(PointerMove(FVector2D(-50.0, 90.0))));
	EXPECT_TRUE(ReleaseAt(Tree.Application, FVector2D(-50.0, 90.0)));
	EXPECT_EQ(Tree.Application.GetMouseCaptor(), nullptr);
	// The press also gave the slider the focus, which is why the arrow keys reach it. Each tap
	// adds one step: 0 to 0.05, then 0.1.
	EXPECT_TRUE(TapKey(Tree.Application, EKeys::Right));
	EXPECT_TRUE(TapKey(Tree.Application, EKeys::Right));
	EXPECT_EQ(Fixture.Reported, std::vector<float>({0.5f, 0.0f, 0.05f, 0.1f}));
}

// The handler only records and does not write Stored, so the bound source keeps its say over the
// value.
TEST(SSlider, ABoundValueIsReportedButNotOverwritten)
{
	float Stored = 0.2f;
	std::vector<float> Reported;
	const TSharedRef<SSlider> Slider = SNew(SSlider)
										   .Value(TAttribute<float>::Create([&Stored] { return Stored; }))
										   .StepSize(VolumeStep)
										   .OnValueChanged([&Reported](float Value) { Reported.push_back(Value); });
	(void)Slider->OnMouseButtonDown(FGeometry::MakeRoot(FVector2D(200.0, 40.0)), LeftButtonAt(FVector2D(100.0, 20.0)));
	EXPECT_EQ(Reported, std::vector<float>({0.5f}));
	// The press reported 0.5, but the slider still answers with what the binding returns; it
	// follows only once Stored itself changes.
	EXPECT_EQ(Slider->GetValue(), 0.2f);
	Stored = 0.5f;
	EXPECT_EQ(Slider->GetValue(), 0.5f);
}
