/*
 * Hands copies of declared slots, and empty slots made on request, to the base panel, which
 * receives each as a unique_ptr.
 */
#include "Slate/HorizontalBox.h"

void SHorizontalBox::Construct(const FArguments& Arguments)
{
	for (const FSlot& Slot : Arguments.Slots)
	{
		InsertSlotObject(std::make_unique<FSlot>(Slot), NumSlots());
	}
}

SHorizontalBox::FSlot& SHorizontalBox::AddSlot()
{
	return InsertSlot(NumSlots());
}

SHorizontalBox::FSlot& SHorizontalBox::InsertSlot(int32 Index)
{
	return static_cast<FSlot&>(InsertSlotObject(std::make_unique<FSlot>(), Index));
}
