#pragma once

// FChildren: a widget's children in index order (paint order; the last is on top). Num may change between reads
// when a handler rebuilds the tree, so walkers re-read it after each child; an index out of range gives nullptr.

#include "Core/CoreTypes.h"
#include "Core/SharedPointer.h"

class SWidget;

class FChildren
{
public:
	virtual ~FChildren() = default;

	virtual int32 Num() const = 0;
	virtual TSharedPtr<SWidget> GetChildAt(int32 Index) const = 0;
};

// The children of a leaf: none.
class FNoChildren final : public FChildren
{
public:
	int32 Num() const override { return 0; }
	TSharedPtr<SWidget> GetChildAt(int32 Index) const override { return nullptr; }
};
