#pragma once

// The armour sample mesh: one low-poly plate that every body part of the mech shows in place of its cube. It fills
// the same box as the basic cube (100 units across, centred on its pivot), so a part keeps its size and pivot, and
// it is a chamfered octagonal prism: 8 side faces, a chamfer ring at each end and an octagonal cap at each end,
// 60 triangles in one section of one LOD, flat-shaded (each face has its own vertices and normal).

#include <string>
#include <vector>

struct FGenMeshSection
{
	int MaterialIndex = 0;
	int FirstIndex = 0; // into the LOD's index list
	int NumTriangles = 0;
};

struct FGenMeshLod
{
	std::vector<float> Positions; // x, y, z per vertex, centimetres
	std::vector<float> Normals;   // unit x, y, z per vertex
	std::vector<int> Indices;     // three per triangle, counter-clockwise seen from outside
	std::vector<FGenMeshSection> Sections;
};

struct FGenMesh
{
	std::vector<std::string> MaterialSlots; // default material path per slot
	std::vector<FGenMeshLod> Lods;
};

FGenMesh BuildArmorMesh();

// The mesh as the ".kvmesh" JSON text the engine reads.
std::string WriteMeshJson(const FGenMesh& Mesh);
