#pragma once

// FArchiveProxy: an archive that forwards every operation to another archive it does not own. It copies the
// inner archive's flags when made and shares its error flag, so a subclass can override one operation (names, say)
// and leave the rest to the inner archive. Byte order is handled at this level; raw bytes pass through unchanged.
// The byte, position and error operations are final: a proxy never changes them, which is what lets a serialiser
// reach the inner memory reader or writer directly (GetDirectMemoryReader).

#include "CoreUObject/Archive.h"

class FArchiveProxy : public FArchive
{
public:
	explicit FArchiveProxy(FArchive& InInner);

	void Serialize(void* Data, int64 NumBytes) final { Inner.Serialize(Data, NumBytes); }
	FArchive& operator<<(FName& Value) override;
	FArchive& operator<<(UObject*& Value) override;
	FMemoryReader* GetDirectMemoryReader() final { return Inner.GetDirectMemoryReader(); }
	FMemoryWriter* GetDirectMemoryWriter() final { return Inner.GetDirectMemoryWriter(); }
	int64 Tell() final { return Inner.Tell(); }
	int64 TotalSize() final { return Inner.TotalSize(); }
	void Seek(int64 Position) final { Inner.Seek(Position); }
	bool IsError() const final { return Inner.IsError(); }
	void SetError() final { Inner.SetError(); }
	void ClearError() final { Inner.ClearError(); }

	FArchive& GetInner() { return Inner; }

protected:
	FArchive& Inner;
};
