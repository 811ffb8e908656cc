/*
 * Sends key and text events to a focused text box and checks its text, the changes it reports and
 * the events it consumes. Keys move the caret or delete, while characters arrive separately as
 * text events, so typing goes through FNoteBox::Type. FNoteBox lays the box out and clicks it in
 * its constructor, which leaves it focused for the test. Texts are compared as UTF-8, but the
 * maximum length counts UTF-16 units.
 */
#include "Slate/EditableTextBox.h"

#include "Engine/DrawList2D.h"
#include "Slate/VerticalBox.h"
#include "SlateTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SlateTest;

namespace
{
const FString Hint(TEXT("Que funciono, que no y como reproducirlo..."));

// A focused feedback box as the help page shows it, recording every change it reports.
struct FNoteBox
{
	std::vector<std::string> Changes;
	TSharedPtr<SEditableTextBox> Box;
	FShownTree Tree;

	// A MaxLength of 0 sets no limit: tests using the default expect their text whole. The layout
	// must come before the click, which needs the box's position.
	explicit FNoteBox(int32 MaxLength = 0, const FString& Initial = FString())
	{
		const TSharedRef<SVerticalBox> Column = SNew(SVerticalBox)
			+ SVerticalBox::Slot()[SAssignNew(Box, SEditableTextBox)
									   .Text(FText::FromString(Initial))
									   .HintText(FText::FromString(Hint))
									   .Font(TestFont())
									   .MaxTextLength(MaxLength)
									   .OnTextChanged(
										   [this](const FText& Text) { Changes.push_back(Text.ToString().ToUtf8()); })];
		Tree.Show(Column);
		Tree.Layout(FViewportSize{400, 200});
		EXPECT_TRUE(Click(Tree.Application, CentreOf(*Box)));
	}

	// Sends the whole string as one event, which makes at most one entry in Changes, and returns
	// whether the application consumed it.
	bool Type(const FString& Text) { return Tree.Application.ProcessInputEvent(TextEvent(Text)); }
	std::string Text() const { return Box->GetText().ToString().ToUtf8(); }
};
} // namespace

TEST(SEditableTextBox, AClickFocusesTheBoxAndTypedTextGoesInAtTheCaret)
{
	FNoteBox Note;
	EXPECT_EQ(Note.Tree.Application.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Note.Box));
	EXPECT_TRUE(Note.Type(FString(TEXT("Hola"))));
	// Two steps left put the caret between Ho and la, giving Ho-la; Home and Delete then remove
	// the H, End and BackSpace the a.
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::Left));
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::Left));
	EXPECT_TRUE(Note.Type(FString(TEXT("-"))));
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::Home));
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::Delete));
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::End));
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::BackSpace));
	EXPECT_EQ(Note.Text(), "o-l");
	EXPECT_EQ(Note.Changes, std::vector<std::string>({"Hola", "Ho-la", "o-la", "o-l"}));
	// Keys that change nothing report nothing.
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::End));
	// The caret is at the end, so Delete finds nothing to remove, yet the key is still consumed.
	EXPECT_TRUE(TapKey(Note.Tree.Application, EKeys::Delete));
	EXPECT_EQ(Note.Changes.size(), 4u);
}

// One key and whether a focused box consumes its press and repeat; the release is expected to pass
// for all rows.
struct FKeyCase
{
	const char* Name;
	const TCHAR* KeyName; // a name, not an EKeys constant: the table is built before the key table
	bool bConsumed;
};

// While focused, keys that type are kept from the player's bindings; Escape and the rest go on.
const FKeyCase KeyCases[] = {
	{"Letter", TEXT("W"), true},
	{"Digit", TEXT("One"), true},
	{"Space", TEXT("SpaceBar"), true},
	{"Punctuation", TEXT("Comma"), true},
	{"NumberPad", TEXT("NumPadSeven"), true},
	{"Enter", TEXT("Enter"), true},
	{"Escape", TEXT("Escape"), false},
	{"FunctionKey", TEXT("F5"), false},
	{"Tab", TEXT("Tab"), false},
	{"Shift", TEXT("LeftShift"), false},
	{"Gamepad", TEXT("Gamepad_FaceButton_Bottom"), false},
};

using FEditableTextBoxKeys = testing::TestWithParam<FKeyCase>;

TEST_P(FEditableTextBoxKeys, TypingKeysAreConsumedButNeverEscapeNorReleases)
{
	const FKeyCase& Case = GetParam();
	const FKey Key(Case.KeyName);
	// Stops on a misspelled name, which would otherwise test a key that does not exist.
	ASSERT_TRUE(Key.IsValid());
	FNoteBox Note;
	EXPECT_EQ(Note.Tree.Application.ProcessInputEvent(KeyEvent(Key, IE_Pressed)), Case.bConsumed);
	EXPECT_EQ(Note.Tree.Application.ProcessInputEvent(KeyEvent(Key, IE_Repeat)), Case.bConsumed);
	EXPECT_FALSE(Note.Tree.Application.ProcessInputEvent(KeyEvent(Key, IE_Released)));
	// The key itself types nothing: characters arrive as text events.
	EXPECT_EQ(Note.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, FEditableTextBoxKeys, testing::ValuesIn(KeyCases),
	[](const testing::TestParamInfo<FKeyCase>& Info) { return std::string(Info.param.Name); });

TEST(SEditableTextBox, TheMaximumLengthCutsTypedTextWithoutSplittingASurrogatePair)
{
	FNoteBox Note(5);
	EXPECT_TRUE(Note.Type(FString(TEXT("abcdefg"))));
	EXPECT_EQ(Note.Text(), "abcde");
	// The box is full: the event is consumed, but nothing changes and nothing is reported.
	EXPECT_TRUE(Note.Type(FString(TEXT("x"))));
	EXPECT_EQ(Note.Changes, std::vector<std::string>({"abcde"}));

	FNoteBox Emoji(3);
	EXPECT_TRUE(Emoji.Type(FString(TEXT("ab"))));
	// 2 units plus 2 would make 4 against a limit of 3, so the pair is dropped whole; after one
	// BackSpace, 1 + 2 = 3 fits.
	EXPECT_TRUE(Emoji.Type(FString::FromUtf8("\xF0\x9F\x98\x80"))); // one character, two UTF-16 units
	EXPECT_EQ(Emoji.Text(), "ab");
	EXPECT_TRUE(TapKey(Emoji.Tree.Application, EKeys::BackSpace));
	EXPECT_TRUE(Emoji.Type(FString::FromUtf8("\xF0\x9F\x98\x80")));
	EXPECT_EQ(Emoji.Text(), "a\xF0\x9F\x98\x80");
	EXPECT_TRUE(TapKey(Emoji.Tree.Application, EKeys::BackSpace));
	EXPECT_EQ(Emoji.Text(), "a") << "BackSpace removes the whole pair";
}

TEST(SEditableTextBox, ControlCharactersAndLineBreaksAreNotTyped)
{
	FNoteBox Note;
	// The literal is split because a hex escape takes all hex digits that follow it, so the d
	// would become part of the escape.
	EXPECT_TRUE(Note.Type(FString(TEXT("a\nb\tc\r\x7f"
									   "d"))));
	EXPECT_EQ(Note.Text(), "abcd");
}

TEST(SEditableTextBox, TheHintShowsWhileEmptyAndSetTextIsSilent)
{
	FNoteBox Note;
	// Lays out and paints afresh, then keeps the text elements, so a result of one string shows
	// that hint and text are not painted together.
	const auto PaintedTexts = [&Note]
	{
		Note.Tree.Layout(FViewportSize{400, 200});
		FDrawList2D DrawList;
		Note.Tree.Application.Paint(DrawList);
		std::vector<std::string> Texts;
		for (const FDrawElement2D& Element : DrawList.GetElements())
		{
			if (Element.Type == EDrawElement2DType::Text)
			{
				Texts.push_back(Element.Text.ToUtf8());
			}
		}
		return Texts;
	};
	EXPECT_EQ(PaintedTexts(), std::vector<std::string>({Hint.ToUtf8()}));
	Note.Box->SetText(ToText(TEXT("nota")));
	EXPECT_EQ(PaintedTexts(), std::vector<std::string>({"nota"}));
	EXPECT_TRUE(Note.Changes.empty());
	EXPECT_EQ(Note.Box->GetCaretPosition(), 4);
}

TEST(SEditableTextBox, WithoutFocusTextAndKeysPassTheBoxBy)
{
	FNoteBox Note;
	// The constructor's click gave the box focus, so it has to be taken away first.
	Note.Tree.Application.ClearKeyboardFocus();
	EXPECT_FALSE(Note.Type(FString(TEXT("x"))));
	EXPECT_FALSE(Note.Tree.Application.ProcessInputEvent(KeyEvent(EKeys::W, IE_Pressed)));
	EXPECT_EQ(Note.Text(), "");
}
