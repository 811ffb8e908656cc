#include "Slate/NullWidget.h"

TSharedRef<SWidget> SNullWidget::New()
{
	// Never the target of the pointer: a click on an empty slot belongs to the widget around it.
	const TSharedRef<SNullWidget> Widget = SNew(SNullWidget);
	Widget->SetVisibility(EVisibility::HitTestInvisible);
	return Widget;
}
