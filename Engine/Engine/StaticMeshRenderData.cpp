/*
 * Measures mesh geometry and decides whether it is fit to draw. Counts and bounds are worked out
 * from the arrays on each call, so no cached value can go stale when the arrays change. Validate
 * goes from the LOD list down to vertices, indices and sections and stops at the first misfit, so
 * OutError names one problem and keeps its old content on success.
 */
#include "Engine/StaticMeshRenderData.h"

#include <cmath>

int32 FStaticMeshLODResources::GetNumTriangles() const
{
	// Counts what the sections draw, not Indices.Num() / 3: with 12 indices and one section of 2
	// triangles the result is 2.
	int32 Total = 0;
	for (const FStaticMeshSection& Section : Sections)
	{
		Total += Section.NumTriangles;
	}
	return Total;
}

int32 FStaticMeshRenderData::GetNumSections(int32 LODIndex) const
{
	return LODResources.IsValidIndex(LODIndex) ? LODResources[LODIndex].Sections.Num() : 0;
}

int32 FStaticMeshRenderData::GetNumTriangles(int32 LODIndex) const
{
	return LODResources.IsValidIndex(LODIndex) ? LODResources[LODIndex].GetNumTriangles() : 0;
}

FBox FStaticMeshRenderData::ComputeBounds() const
{
	// Only LOD 0 is measured, so a coarser LOD that reaches further out does not widen the box.
	if (LODResources.IsEmpty() || LODResources[0].Positions.IsEmpty())
	{
		return FBox();
	}
	return FBox(LODResources[0].Positions.GetData(), LODResources[0].Positions.Num());
}

bool FStaticMeshRenderData::Validate(int32 NumMaterialSlots, FString& OutError) const
{
	if (LODResources.IsEmpty() || LODResources.Num() > MaxLODs)
	{
		OutError = FString::Printf(TEXT("%d LODs (1 to %d allowed)"), LODResources.Num(), MaxLODs);
		return false;
	}
	for (int32 LODIndex = 0; LODIndex < LODResources.Num(); ++LODIndex)
	{
		const FStaticMeshLODResources& LOD = LODResources[LODIndex];
		const int32 NumVertices = LOD.Positions.Num();
		if (NumVertices == 0 || NumVertices > MaxVerticesPerLOD || LOD.Normals.Num() != NumVertices)
		{
			OutError = FString::Printf(TEXT("LOD %d has %d positions and %d normals"), LODIndex, NumVertices,
				LOD.Normals.Num());
			return false;
		}
		for (const FVector& Position : LOD.Positions)
		{
			if (!std::isfinite(Position.X) || !std::isfinite(Position.Y) || !std::isfinite(Position.Z))
			{
				OutError = FString::Printf(TEXT("LOD %d has a position that is not a finite number"), LODIndex);
				return false;
			}
		}
		if (LOD.Indices.IsEmpty() || LOD.Indices.Num() % 3 != 0)
		{
			OutError =
				FString::Printf(TEXT("LOD %d has %d indices (whole triangles needed)"), LODIndex, LOD.Indices.Num());
			return false;
		}
		for (const uint32 Index : LOD.Indices)
		{
			// NumVertices is at least 1 here, so the cast to unsigned cannot wrap; with 24
			// vertices, index 23 passes and 24 is refused.
			if (Index >= static_cast<uint32>(NumVertices))
			{
				OutError =
					FString::Printf(TEXT("LOD %d has index %u past its %d vertices"), LODIndex, Index, NumVertices);
				return false;
			}
		}
		if (LOD.Sections.IsEmpty() || LOD.Sections.Num() > MaxSectionsPerLOD)
		{
			OutError = FString::Printf(TEXT("LOD %d has %d sections (1 to %d allowed)"), LODIndex, LOD.Sections.Num(),
				MaxSectionsPerLOD);
			return false;
		}
		const int64 NumIndices = LOD.Indices.Num();
		for (int32 SectionIndex = 0; SectionIndex < LOD.Sections.Num(); ++SectionIndex)
		{
			const FStaticMeshSection& Section = LOD.Sections[SectionIndex];
			// Summed in 64 bits because a triangle count such as 1,000,000,000 needs 3,000,000,000
			// indices, more than int32 holds. FirstIndex 6 with 4 triangles ends at 18, which fits
			// a list of 18 or more.
			const int64 End = static_cast<int64>(Section.FirstIndex) + 3 * static_cast<int64>(Section.NumTriangles);
			const bool bInside =
				Section.FirstIndex >= 0 && Section.FirstIndex % 3 == 0 && Section.NumTriangles > 0 && End <= NumIndices;
			if (!bInside || Section.MaterialIndex < 0 || Section.MaterialIndex >= NumMaterialSlots)
			{
				OutError =
					FString::Printf(TEXT("LOD %d section %d (slot %d, first index %d, %d triangles) does not fit"),
						LODIndex, SectionIndex, Section.MaterialIndex, Section.FirstIndex, Section.NumTriangles);
				return false;
			}
		}
	}
	return true;
}
