/*
 * Stores styles by name in three separate maps and answers lookups from them. A failed lookup logs
 * a warning each time it is made and yields a member of the set, so what callers receive always
 * points into the set or its maps and must not be used after the set is gone.
 */
#include "Slate/SlateStyleSet.h"

#include "Slate/SlateLog.h"

FSlateStyleSet::FSlateStyleSet(FName InSetName)
	: SetName(InSetName)
{
	// Only the button fallback is filled in here, so that its four states differ on screen; the
	// brush and text fallbacks keep their types' defaults.
	FallbackButtonStyle.Normal = FSlateBrush::MakeBox(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f));
	FallbackButtonStyle.Hovered = FSlateBrush::MakeBox(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f));
	FallbackButtonStyle.Pressed = FSlateBrush::MakeBox(FLinearColor(0.35f, 0.35f, 0.35f, 1.0f));
	FallbackButtonStyle.Disabled = FSlateBrush::MakeBox(FLinearColor(0.3f, 0.3f, 0.3f, 0.5f));
}

void FSlateStyleSet::SetBrush(FName Name, const FSlateBrush& Brush)
{
	Brushes.Add(Name, Brush);
}

void FSlateStyleSet::SetTextStyle(FName Name, const FTextBlockStyle& Style)
{
	TextStyles.Add(Name, Style);
}

void FSlateStyleSet::SetButtonStyle(FName Name, const FButtonStyle& Style)
{
	ButtonStyles.Add(Name, Style);
}

const FSlateBrush* FSlateStyleSet::GetBrush(FName Name) const
{
	if (const FSlateBrush* Found = Brushes.Find(Name))
	{
		return Found;
	}
	UE_LOG(LogSlate, Warning, TEXT("Style set '%s' has no brush '%s'"), *SetName.ToString(), *Name.ToString());
	return &FallbackBrush;
}

const FTextBlockStyle& FSlateStyleSet::FindTextStyle(FName Name) const
{
	if (const FTextBlockStyle* Found = TextStyles.Find(Name))
	{
		return *Found;
	}
	UE_LOG(LogSlate, Warning, TEXT("Style set '%s' has no text style '%s'"), *SetName.ToString(), *Name.ToString());
	return FallbackTextStyle;
}

const FButtonStyle& FSlateStyleSet::FindButtonStyle(FName Name) const
{
	if (const FButtonStyle* Found = ButtonStyles.Find(Name))
	{
		return *Found;
	}
	UE_LOG(LogSlate, Warning, TEXT("Style set '%s' has no button style '%s'"), *SetName.ToString(), *Name.ToString());
	return FallbackButtonStyle;
}
