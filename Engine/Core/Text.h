#pragma once

// FText: a display text shown to the player. The game has no localisation tables, so a text is its string,
// culture-invariant; the type marks what is shown rather than stored. Copies are independent.

#include "Core/String.h"

class FText
{
public:
	FText() = default;

	static FText FromString(const FString& Source) { return FText(Source); }
	static FText FromString(FString&& Source) { return FText(std::move(Source)); }
	// The same text, marked culture-invariant (every text is).
	static FText AsCultureInvariant(const FString& Source) { return FText(Source); }
	static const FText& GetEmpty()
	{
		static const FText Empty;
		return Empty;
	}

	const FString& ToString() const { return String; }
	bool IsEmpty() const { return String.IsEmpty(); }
	// Exact comparison of the strings.
	bool EqualTo(const FText& Other) const { return String == Other.String; }

private:
	explicit FText(const FString& Source)
		: String(Source)
	{
	}
	explicit FText(FString&& Source)
		: String(std::move(Source))
	{
	}

	FString String;
};
