#pragma once

// FShapeGrid: the broad phase of the collision scene. Shape bounds sit in a dense array of 512 cm cells over X
// and Y that grows to cover the occupied range (up to 262,144 cells); a shape whose bounds are not finite, reach
// beyond 10^9 cm, cover more than 4,096 cells or lie beyond what the array may grow to waits in an overflow list
// that every gather reads. Gathers are exact (bounds against bounds) and give ids in ascending order.

#include "Core/Box.h"
#include "Core/CoreTypes.h"

#include <vector>

namespace CollisionPrivate
{
class FShapeGrid
{
public:
	// Puts Id (non-negative) in with its world bounds; an id already in is moved instead.
	void Insert(int32 Id, const FBox& Bounds);
	// Takes Id out; nothing happens when it is not in.
	void Remove(int32 Id);
	// New bounds for an id (inserted when not in yet); its cells are relinked only when they change.
	void Move(int32 Id, const FBox& Bounds);
	// Writes every id in the grid whose bounds meet Query (touching faces count), ascending and each once, to the
	// front of InOutIds and returns how many; InOutIds only grows (what lies past the count means nothing). The
	// answer does not depend on the order of the edits that built the grid.
	int32 Gather(const FBox& Query, std::vector<int32>& InOutIds) const;

private:
	struct FEntry
	{
		FBox Bounds;
		int32 CellMinX = 0; // cells covered, inclusive (grid shapes only)
		int32 CellMinY = 0;
		int32 CellMaxX = -1;
		int32 CellMaxY = -1;
		bool bPresent = false;
		bool bOverflow = false; // in Overflow rather than in cells
	};

	// A shape as one of its cells lists it, bounds inline so a gather reads only the cell's memory, in pairs
	// that one SSE2 instruction compares at once.
	struct FCellEntry
	{
		alignas(16) double MinXY[2] = {0.0, 0.0};
		double MaxXY[2] = {0.0, 0.0};
		double MinZNegMaxZ[2] = {0.0, 0.0}; // Min.Z and -Max.Z: both Z tests become one "at most" compare
		int32 Id = -1;
		uint32 FirstFlags = 0; // FirstColumnFlag: this cell is in the shape's first column; FirstRowFlag: row
	};

	// Makes the cell array cover the given cells; false (nothing changed) when it would grow too large.
	bool Cover(int32 MinX, int32 MinY, int32 MaxX, int32 MaxY);
	std::vector<FCellEntry>& CellAt(int32 X, int32 Y);
	const std::vector<FCellEntry>& CellAt(int32 X, int32 Y) const;
	void LinkCells(int32 Id, const FEntry& Entry);
	void UnlinkCells(int32 Id, const FEntry& Entry);
	static void SetPairs(FCellEntry& OutCell, const FBox& Bounds);

	std::vector<FEntry> Entries;                // by id
	std::vector<std::vector<FCellEntry>> Cells; // SizeX * SizeY lists in ascending id, row by row along Y
	std::vector<int32> Overflow;                // ascending ids
	int32 OriginX = 0;                          // cell coordinates of Cells[0]
	int32 OriginY = 0;
	int32 SizeX = 0;
	int32 SizeY = 0;
};
} // namespace CollisionPrivate
