#pragma once

// FSlateStyleSet: named brushes, text styles and button styles. Lookups of a name the set lacks log a warning
// and return the set's fallback (a plain white box, white "Regular" 10-point text, a grey button), so a typo
// shows instead of crashing. Widget styles are read with GetWidgetStyle<FTextBlockStyle> or <FButtonStyle>.

#include "Core/Map.h"
#include "Core/Name.h"
#include "Slate/ButtonStyle.h"
#include "Slate/SlateBrush.h"
#include "Slate/TextBlockStyle.h"

#include <type_traits>

class FSlateStyleSet
{
public:
	explicit FSlateStyleSet(FName InSetName);

	FName GetStyleSetName() const { return SetName; }

	void SetBrush(FName Name, const FSlateBrush& Brush);
	void SetTextStyle(FName Name, const FTextBlockStyle& Style);
	void SetButtonStyle(FName Name, const FButtonStyle& Style);

	// Never nullptr: the named brush, else the fallback.
	const FSlateBrush* GetBrush(FName Name) const;
	bool HasBrush(FName Name) const { return Brushes.Contains(Name); }

	template <typename StyleType>
	const StyleType& GetWidgetStyle(FName Name) const
	{
		if constexpr (std::is_same_v<StyleType, FTextBlockStyle>)
		{
			return FindTextStyle(Name);
		}
		else
		{
			static_assert(std::is_same_v<StyleType, FButtonStyle>, "The style set holds text and button styles");
			return FindButtonStyle(Name);
		}
	}

private:
	const FTextBlockStyle& FindTextStyle(FName Name) const;
	const FButtonStyle& FindButtonStyle(FName Name) const;

	FName SetName;
	TMap<FName, FSlateBrush> Brushes;
	TMap<FName, FTextBlockStyle> TextStyles;
	TMap<FName, FButtonStyle> ButtonStyles;
	FSlateBrush FallbackBrush;
	FTextBlockStyle FallbackTextStyle;
	FButtonStyle FallbackButtonStyle;
};
