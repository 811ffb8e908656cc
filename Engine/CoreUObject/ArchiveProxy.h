#pragma once

// FArchiveProxy: an archive that forwards every operation to another archive it does not own. It copies the
// inner archive's flags when made and shares its error flag, so a subclass can override one operation (names, say)
// and leave the rest to the inner archive. Byte order is handled at this level; raw bytes pass through unchanged.

#include "CoreUObject/Archive.h"

class FArchiveProxy : public FArchive
{
public:
	explicit FArchiveProxy(FArchive& InInner);

	void Serialize(void* Data, int64 NumBytes) override { Inner.Serialize(Data, NumBytes); }
	FArchive& operator<<(FName& Value) override;
	FArchive& operator<<(UObject*& Value) override;
	int64 Tell() override { return Inner.Tell(); }
	int64 TotalSize() override { return Inner.TotalSize(); }
	void Seek(int64 Position) override { Inner.Seek(Position); }
	bool IsError() const override { return Inner.IsError(); }
	void SetError() override { Inner.SetError(); }
	void ClearError() override { Inner.ClearError(); }

	FArchive& GetInner() { return Inner; }

protected:
	FArchive& Inner;
};
