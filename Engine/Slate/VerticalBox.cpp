/*
 * Fills a vertical box panel, copying declared slots in order or inserting empty ones, and returns
 * typed slot references for chaining.
 */
#include "Slate/VerticalBox.h"

void SVerticalBox::Construct(const FArguments& Arguments)
{
	for (const FSlot& Slot : Arguments.Slots)
	{
		InsertSlotObject(std::make_unique<FSlot>(Slot), NumSlots());
	}
}

SVerticalBox::FSlot& SVerticalBox::AddSlot()
{
	return InsertSlot(NumSlots());
}

SVerticalBox::FSlot& SVerticalBox::InsertSlot(int32 Index)
{
	return static_cast<FSlot&>(InsertSlotObject(std::make_unique<FSlot>(), Index));
}
