#pragma once

// Declarative construction: SNew(SButton).OnClicked(...)[ Content ] makes a widget, fills its FArguments with the
// chained calls (slots are added with +, the default slot with [ ]), calls its Construct and yields a
// TSharedRef of the widget's type. SAssignNew(Pointer, SButton) does the same and also stores the widget in
// Pointer (a TSharedPtr of the widget's type or of a base). Every FArguments derives from TSlateBaseArguments,
// which gives all widgets .Visibility(...) and .IsEnabled(...).

#include "Core/Function.h"
#include "Core/SharedPointer.h"
#include "Slate/Attribute.h"
#include "Slate/Visibility.h"

template <typename ArgumentsType>
struct TSlateBaseArguments
{
	TAttribute<EVisibility> VisibilityAttribute = EVisibility::Visible;
	TAttribute<bool> EnabledAttribute = true;

	ArgumentsType& Visibility(TAttribute<EVisibility> InVisibility)
	{
		VisibilityAttribute = std::move(InVisibility);
		return Me();
	}
	ArgumentsType& IsEnabled(TAttribute<bool> InEnabled)
	{
		EnabledAttribute = std::move(InEnabled);
		return Me();
	}
	ArgumentsType& Me() { return static_cast<ArgumentsType&>(*this); }
};

template <typename WidgetType>
class TSlateDecl
{
public:
	TSlateDecl() = default;
	template <typename ExposeType>
	explicit TSlateDecl(TSharedPtr<ExposeType>& ExposeAs)
		: Expose([&ExposeAs](const TSharedRef<WidgetType>& Made) { ExposeAs = Made; })
	{
	}

	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& Arguments) const
	{
		TSharedRef<WidgetType> Widget = MakeShared<WidgetType>();
		Widget->SetVisibility(Arguments.VisibilityAttribute);
		Widget->SetEnabled(Arguments.EnabledAttribute);
		Widget->Construct(Arguments);
		if (Expose)
		{
			Expose(Widget);
		}
		return Widget;
	}

private:
	TFunction<void(const TSharedRef<WidgetType>&)> Expose;
};

#define SNew(WidgetType) TSlateDecl<WidgetType>() <<= WidgetType::FArguments()
#define SAssignNew(ExposeAs, WidgetType) TSlateDecl<WidgetType>(ExposeAs) <<= WidgetType::FArguments()
