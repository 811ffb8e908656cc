#include "ShapeGrid.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CollisionPrivate
{
namespace
{
constexpr double GridCellSizeCm = 512.0;
// Beyond this a shape stays out of the cells, which keeps every cell coordinate far inside int32.
constexpr double MaxGridCoordinateCm = 1.e9;
// A shape covering more cells than this sits in the overflow list: most queries near it would see it anyway.
constexpr int64 MaxShapeCells = 4096;
// 262,144 cells cover 2.6 x 2.6 km and cost at most 6 MB of empty lists; shapes that would need more overflow.
constexpr int64 MaxGridCells = int64{1} << 18;
// Below this many ids a gather sorts by insertion, which beats a general sort on the few candidates of a query.
constexpr int32 InsertionSortLimit = 32;
constexpr uint32 FirstColumnFlag = 1;
constexpr uint32 FirstRowFlag = 2;

// The bounds test of a gather on a cell entry's pairs: 1 when they meet the query, else 0, without branches.
struct FPairTest
{
#if defined(__SSE2__)
	__m128d QueryMinXY;
	__m128d QueryMaxXY;
	__m128d QueryZ; // Max.Z, -Min.Z

	explicit FPairTest(const FBox& Query)
		: QueryMinXY(_mm_set_pd(Query.Min.Y, Query.Min.X))
		, QueryMaxXY(_mm_set_pd(Query.Max.Y, Query.Max.X))
		, QueryZ(_mm_set_pd(-Query.Min.Z, Query.Max.Z))
	{
	}

	uint32 Meets(const double* MinXY, const double* MaxXY, const double* MinZNegMaxZ) const
	{
		const __m128d Holds = _mm_and_pd(
			_mm_and_pd(_mm_cmple_pd(_mm_load_pd(MinXY), QueryMaxXY), _mm_cmpge_pd(_mm_load_pd(MaxXY), QueryMinXY)),
			_mm_cmple_pd(_mm_load_pd(MinZNegMaxZ), QueryZ));
		return _mm_movemask_pd(Holds) == 3 ? 1u : 0u;
	}
#else
	double QueryMinXY[2];
	double QueryMaxXY[2];
	double QueryZ[2];

	explicit FPairTest(const FBox& Query)
		: QueryMinXY{Query.Min.X, Query.Min.Y}
		, QueryMaxXY{Query.Max.X, Query.Max.Y}
		, QueryZ{Query.Max.Z, -Query.Min.Z}
	{
	}

	uint32 Meets(const double* MinXY, const double* MaxXY, const double* MinZNegMaxZ) const
	{
		return static_cast<uint32>((MinXY[0] <= QueryMaxXY[0]) & (MinXY[1] <= QueryMaxXY[1])
			& (MaxXY[0] >= QueryMinXY[0]) & (MaxXY[1] >= QueryMinXY[1]) & (MinZNegMaxZ[0] <= QueryZ[0])
			& (MinZNegMaxZ[1] <= QueryZ[1]));
	}
#endif
};

bool IsWithinReach(double Coordinate)
{
	return Coordinate >= -MaxGridCoordinateCm && Coordinate <= MaxGridCoordinateCm;
}

// Floor of a value known to lie well inside the int32 range, without a library call.
int32 FloorToInt(double Value)
{
	const int32 Truncated = static_cast<int32>(Value);
	return static_cast<double>(Truncated) > Value ? Truncated - 1 : Truncated;
}

int32 CellOf(double Coordinate)
{
	return static_cast<int32>(std::floor(Coordinate / GridCellSizeCm));
}

// The cells Bounds covers; false when its corners are not finite or out of the grid's reach.
bool CellRangeOf(const FBox& Bounds, int32& OutMinX, int32& OutMinY, int32& OutMaxX, int32& OutMaxY)
{
	if (!IsWithinReach(Bounds.Min.X) || !IsWithinReach(Bounds.Min.Y) || !IsWithinReach(Bounds.Max.X)
		|| !IsWithinReach(Bounds.Max.Y) || Bounds.Min.X > Bounds.Max.X || Bounds.Min.Y > Bounds.Max.Y)
	{
		return false;
	}
	OutMinX = CellOf(Bounds.Min.X);
	OutMinY = CellOf(Bounds.Min.Y);
	OutMaxX = CellOf(Bounds.Max.X);
	OutMaxY = CellOf(Bounds.Max.Y);
	return true;
}

bool BoundsMeet(const FBox& A, const FBox& B)
{
	return A.Min.X <= B.Max.X && A.Max.X >= B.Min.X && A.Min.Y <= B.Max.Y && A.Max.Y >= B.Min.Y && A.Min.Z <= B.Max.Z
		&& A.Max.Z >= B.Min.Z;
}

void InsertSorted(std::vector<int32>& List, int32 Id)
{
	List.insert(std::lower_bound(List.begin(), List.end(), Id), Id);
}

void EraseSorted(std::vector<int32>& List, int32 Id)
{
	const auto Position = std::lower_bound(List.begin(), List.end(), Id);
	if (Position != List.end() && *Position == Id)
	{
		List.erase(Position);
	}
}

void SortIds(int32* Ids, int32 Count)
{
	if (Count > InsertionSortLimit)
	{
		std::sort(Ids, Ids + Count);
		return;
	}
	for (int32 Index = 1; Index < Count; ++Index)
	{
		const int32 Id = Ids[Index];
		int32 Slot = Index;
		while (Slot > 0 && Ids[Slot - 1] > Id)
		{
			Ids[Slot] = Ids[Slot - 1];
			--Slot;
		}
		Ids[Slot] = Id;
	}
}

// Writes Id at position Count of Ids, growing it when full, and returns the new count.
int32 Append(std::vector<int32>& Ids, int32 Count, int32 Id)
{
	if (Ids.size() <= static_cast<size_t>(Count))
	{
		Ids.resize(static_cast<size_t>(Count) + 1);
	}
	Ids[static_cast<size_t>(Count)] = Id;
	return Count + 1;
}
} // namespace

void FShapeGrid::Insert(int32 Id, const FBox& Bounds)
{
	if (Id < 0)
	{
		return;
	}
	if (static_cast<size_t>(Id) >= Entries.size())
	{
		Entries.resize(static_cast<size_t>(Id) + 1);
	}
	Remove(Id);
	FEntry& Entry = Entries[static_cast<size_t>(Id)];
	Entry.Bounds = Bounds;
	Entry.bPresent = true;
	int32 MinX = 0;
	int32 MinY = 0;
	int32 MaxX = -1;
	int32 MaxY = -1;
	const bool bInCells = CellRangeOf(Bounds, MinX, MinY, MaxX, MaxY)
		&& (static_cast<int64>(MaxX) - MinX + 1) * (static_cast<int64>(MaxY) - MinY + 1) <= MaxShapeCells
		&& Cover(MinX, MinY, MaxX, MaxY);
	if (!bInCells)
	{
		Entry.bOverflow = true;
		InsertSorted(Overflow, Id);
		return;
	}
	Entry.CellMinX = MinX;
	Entry.CellMinY = MinY;
	Entry.CellMaxX = MaxX;
	Entry.CellMaxY = MaxY;
	LinkCells(Id, Entry);
}

void FShapeGrid::Remove(int32 Id)
{
	if (Id < 0 || static_cast<size_t>(Id) >= Entries.size() || !Entries[static_cast<size_t>(Id)].bPresent)
	{
		return;
	}
	FEntry& Entry = Entries[static_cast<size_t>(Id)];
	if (Entry.bOverflow)
	{
		EraseSorted(Overflow, Id);
	}
	else
	{
		UnlinkCells(Id, Entry);
	}
	Entry = FEntry();
}

void FShapeGrid::Move(int32 Id, const FBox& Bounds)
{
	if (Id < 0 || static_cast<size_t>(Id) >= Entries.size() || !Entries[static_cast<size_t>(Id)].bPresent)
	{
		Insert(Id, Bounds);
		return;
	}
	FEntry& Entry = Entries[static_cast<size_t>(Id)];
	int32 MinX = 0;
	int32 MinY = 0;
	int32 MaxX = -1;
	int32 MaxY = -1;
	if (Entry.bOverflow || !CellRangeOf(Bounds, MinX, MinY, MaxX, MaxY) || MinX != Entry.CellMinX
		|| MinY != Entry.CellMinY || MaxX != Entry.CellMaxX || MaxY != Entry.CellMaxY)
	{
		Insert(Id, Bounds);
		return;
	}
	// Same cells: rewrite the bounds each of them lists.
	Entry.Bounds = Bounds;
	const auto ById = [](const FCellEntry& Listed, int32 Value) { return Listed.Id < Value; };
	for (int32 Y = MinY; Y <= MaxY; ++Y)
	{
		for (int32 X = MinX; X <= MaxX; ++X)
		{
			std::vector<FCellEntry>& List = CellAt(X, Y);
			FCellEntry& Cell = *std::lower_bound(List.begin(), List.end(), Id, ById);
			SetPairs(Cell, Bounds);
		}
	}
}

int32 FShapeGrid::Gather(const FBox& Query, std::vector<int32>& InOutIds) const
{
	// The query's cells, clipped to the array in floating point so that huge or non-finite bounds stay defined.
	int32 MinX = 0;
	int32 MinY = 0;
	int32 MaxX = -1;
	int32 MaxY = -1;
	bool bAnyCells = false;
	if (SizeX > 0 && SizeY > 0)
	{
		const double LowX = Query.Min.X / GridCellSizeCm;
		const double LowY = Query.Min.Y / GridCellSizeCm;
		const double HighX = Query.Max.X / GridCellSizeCm;
		const double HighY = Query.Max.Y / GridCellSizeCm;
		const double FirstX = static_cast<double>(OriginX);
		const double FirstY = static_cast<double>(OriginY);
		const double EndX = static_cast<double>(OriginX) + SizeX;
		const double EndY = static_cast<double>(OriginY) + SizeY;
		bAnyCells = LowX < EndX && HighX >= FirstX && LowY < EndY && HighY >= FirstY && LowX <= HighX && LowY <= HighY;
		if (bAnyCells)
		{
			MinX = LowX > FirstX ? FloorToInt(LowX) : OriginX;
			MinY = LowY > FirstY ? FloorToInt(LowY) : OriginY;
			MaxX = HighX < EndX ? FloorToInt(HighX) : OriginX + SizeX - 1;
			MaxY = HighY < EndY ? FloorToInt(HighY) : OriginY + SizeY - 1;
		}
	}
	const int64 NumCells =
		bAnyCells ? (static_cast<int64>(MaxX) - MinX + 1) * (static_cast<int64>(MaxY) - MinY + 1) : 0;
	int32 Count = 0;
	// A query over many cells reads every shape once instead, already in id order.
	if (NumCells * 4 > static_cast<int64>(Entries.size()))
	{
		for (size_t Id = 0; Id < Entries.size(); ++Id)
		{
			if (Entries[Id].bPresent && BoundsMeet(Entries[Id].Bounds, Query))
			{
				Count = Append(InOutIds, Count, static_cast<int32>(Id));
			}
		}
		return Count;
	}
	// An entry meets the query when MinXY <= QueryMaxXY, MaxXY >= QueryMinXY and (Min.Z, -Max.Z) <=
	// (Query.Max.Z, -Query.Min.Z), pair by pair; negating is exact, so this is the plain six-compare test.
	const FPairTest Test(Query);
	for (int32 Y = MinY; Y <= MaxY && bAnyCells; ++Y)
	{
		for (int32 X = MinX; X <= MaxX; ++X)
		{
			const std::vector<FCellEntry>& List = CellAt(X, Y);
			if (InOutIds.size() < static_cast<size_t>(Count) + List.size())
			{
				InOutIds.resize(static_cast<size_t>(Count) + List.size());
			}
			int32* Out = InOutIds.data();
			// A shape over several of the query's cells is taken only in the first of them: outside the query's
			// first column (row) only from the shape's own first column (row).
			const uint32 Needed = (X > MinX ? FirstColumnFlag : 0u) | (Y > MinY ? FirstRowFlag : 0u);
			for (const FCellEntry& Cell : List)
			{
				// Every entry is written and kept or not by the count: whether it meets the query is hard to
				// predict, and a branch on it would often miss.
				const uint32 bFirstCell = (Cell.FirstFlags & Needed) == Needed ? 1u : 0u;
				Out[Count] = Cell.Id;
				Count += static_cast<int32>(Test.Meets(Cell.MinXY, Cell.MaxXY, Cell.MinZNegMaxZ) & bFirstCell);
			}
		}
	}
	const int32 NumFromCells = Count;
	for (const int32 Id : Overflow)
	{
		if (BoundsMeet(Entries[static_cast<size_t>(Id)].Bounds, Query))
		{
			Count = Append(InOutIds, Count, Id);
		}
	}
	// One cell's list is already ascending; ids from several lists, or the overflow after them, are not.
	if (NumCells > 1 || (NumFromCells > 0 && Count > NumFromCells))
	{
		SortIds(InOutIds.data(), Count);
	}
	return Count;
}

bool FShapeGrid::Cover(int32 MinX, int32 MinY, int32 MaxX, int32 MaxY)
{
	if (SizeX > 0 && MinX >= OriginX && MinY >= OriginY && MaxX < OriginX + SizeX && MaxY < OriginY + SizeY)
	{
		return true;
	}
	int32 NewMinX = MinX;
	int32 NewMinY = MinY;
	int32 NewMaxX = MaxX;
	int32 NewMaxY = MaxY;
	if (SizeX > 0)
	{
		NewMinX = std::min(NewMinX, OriginX);
		NewMinY = std::min(NewMinY, OriginY);
		NewMaxX = std::max(NewMaxX, OriginX + SizeX - 1);
		NewMaxY = std::max(NewMaxY, OriginY + SizeY - 1);
	}
	// Grow a side that must grow by at least half the array, so a level built shape by shape rebuilds it only
	// a few times; without the slack when that alone would make it too large.
	int32 SlackMinX = NewMinX;
	int32 SlackMinY = NewMinY;
	int32 SlackMaxX = NewMaxX;
	int32 SlackMaxY = NewMaxY;
	if (SizeX > 0)
	{
		SlackMinX = NewMinX < OriginX ? std::min(NewMinX, OriginX - SizeX / 2) : NewMinX;
		SlackMinY = NewMinY < OriginY ? std::min(NewMinY, OriginY - SizeY / 2) : NewMinY;
		SlackMaxX = NewMaxX >= OriginX + SizeX ? std::max(NewMaxX, OriginX + SizeX - 1 + SizeX / 2) : NewMaxX;
		SlackMaxY = NewMaxY >= OriginY + SizeY ? std::max(NewMaxY, OriginY + SizeY - 1 + SizeY / 2) : NewMaxY;
	}
	const auto CountOf = [](int32 LowX, int32 LowY, int32 HighX, int32 HighY)
	{ return (static_cast<int64>(HighX) - LowX + 1) * (static_cast<int64>(HighY) - LowY + 1); };
	if (CountOf(SlackMinX, SlackMinY, SlackMaxX, SlackMaxY) > MaxGridCells)
	{
		if (CountOf(NewMinX, NewMinY, NewMaxX, NewMaxY) > MaxGridCells)
		{
			return false;
		}
		SlackMinX = NewMinX;
		SlackMinY = NewMinY;
		SlackMaxX = NewMaxX;
		SlackMaxY = NewMaxY;
	}
	const int32 NewSizeX = SlackMaxX - SlackMinX + 1;
	const int32 NewSizeY = SlackMaxY - SlackMinY + 1;
	std::vector<std::vector<FCellEntry>> NewCells(static_cast<size_t>(NewSizeX) * static_cast<size_t>(NewSizeY));
	for (int32 Y = 0; Y < SizeY; ++Y)
	{
		for (int32 X = 0; X < SizeX; ++X)
		{
			const size_t NewIndex = static_cast<size_t>(OriginY + Y - SlackMinY) * static_cast<size_t>(NewSizeX)
				+ static_cast<size_t>(OriginX + X - SlackMinX);
			const size_t OldIndex = static_cast<size_t>(Y) * static_cast<size_t>(SizeX) + static_cast<size_t>(X);
			NewCells[NewIndex] = std::move(Cells[OldIndex]);
		}
	}
	Cells = std::move(NewCells);
	OriginX = SlackMinX;
	OriginY = SlackMinY;
	SizeX = NewSizeX;
	SizeY = NewSizeY;
	return true;
}

std::vector<FShapeGrid::FCellEntry>& FShapeGrid::CellAt(int32 X, int32 Y)
{
	return Cells[static_cast<size_t>(Y - OriginY) * static_cast<size_t>(SizeX) + static_cast<size_t>(X - OriginX)];
}

const std::vector<FShapeGrid::FCellEntry>& FShapeGrid::CellAt(int32 X, int32 Y) const
{
	return Cells[static_cast<size_t>(Y - OriginY) * static_cast<size_t>(SizeX) + static_cast<size_t>(X - OriginX)];
}

void FShapeGrid::LinkCells(int32 Id, const FEntry& Entry)
{
	FCellEntry Cell;
	SetPairs(Cell, Entry.Bounds);
	Cell.Id = Id;
	const auto ById = [](const FCellEntry& Listed, int32 Value) { return Listed.Id < Value; };
	for (int32 Y = Entry.CellMinY; Y <= Entry.CellMaxY; ++Y)
	{
		for (int32 X = Entry.CellMinX; X <= Entry.CellMaxX; ++X)
		{
			Cell.FirstFlags = (X == Entry.CellMinX ? FirstColumnFlag : 0u) | (Y == Entry.CellMinY ? FirstRowFlag : 0u);
			std::vector<FCellEntry>& List = CellAt(X, Y);
			List.insert(std::lower_bound(List.begin(), List.end(), Id, ById), Cell);
		}
	}
}

void FShapeGrid::UnlinkCells(int32 Id, const FEntry& Entry)
{
	const auto ById = [](const FCellEntry& Listed, int32 Value) { return Listed.Id < Value; };
	for (int32 Y = Entry.CellMinY; Y <= Entry.CellMaxY; ++Y)
	{
		for (int32 X = Entry.CellMinX; X <= Entry.CellMaxX; ++X)
		{
			std::vector<FCellEntry>& List = CellAt(X, Y);
			const auto Position = std::lower_bound(List.begin(), List.end(), Id, ById);
			if (Position != List.end() && Position->Id == Id)
			{
				List.erase(Position);
			}
		}
	}
}
void FShapeGrid::SetPairs(FCellEntry& OutCell, const FBox& Bounds)
{
	OutCell.MinXY[0] = Bounds.Min.X;
	OutCell.MinXY[1] = Bounds.Min.Y;
	OutCell.MaxXY[0] = Bounds.Max.X;
	OutCell.MaxXY[1] = Bounds.Max.Y;
	OutCell.MinZNegMaxZ[0] = Bounds.Min.Z;
	OutCell.MinZNegMaxZ[1] = -Bounds.Max.Z;
}
} // namespace CollisionPrivate
