/*
 * Draws one view of a world into the bound framebuffer: static meshes as instanced batches, then
 * debug shapes as line quads on top. Draw attaches to the world, gathers visible instances into
 * Batches, derives the lighting from them, clears, and submits batches and lines. The component
 * list follows the world's add and remove callbacks instead of being rebuilt each frame, while
 * mesh geometry is uploaded on first use and kept in Meshes. Mesh and line positions are both made
 * relative to the view point, so the two must keep the same origin. Initialize must succeed before
 * Draw, with the GL context current.
 */
#include "GLSceneRenderer.h"

#include "Core/MathUtility.h"
#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Engine/Actor.h"
#include "Engine/DebugDrawList.h"
#include "Engine/Material.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshComponent.h"
#include "Engine/World.h"
#include "GLShaderSources.h"
#include "ViewProjection.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32 FloatsPerInstance = 28;    // three world rows, three normal rows, tint: seven vec4
constexpr int32 InstanceAttributeBase = 2; // after position and normal
constexpr int32 InstanceAttributeCount = 7;
constexpr int32 FloatsPerLineVertex = 12; // position, other end, colour, side and width
constexpr int32 VerticesPerSegment = 6;
// Segments are cut a little in front of the near plane so no end reaches w = 0.
constexpr double LineNearMarginCm = 0.5;
const FLinearColor DefaultTint = FLinearColor::White;

// Walks up the parents to the UMaterial that holds the shading model and sidedness. A null result,
// from a null material or a chain longer than the bound, makes the caller treat the surface as lit
// and one-sided.
const UMaterial* FindBaseMaterial(const UMaterialInterface* Material)
{
	// Instances chain to their parents; a loop of parents cannot happen through the public API, but a bound
	// keeps a broken chain from hanging the frame.
	constexpr int32 MaxParentDepth = 16;
	for (int32 Depth = 0; Material != nullptr && Depth < MaxParentDepth; ++Depth)
	{
		if (const UMaterial* Base = Cast<UMaterial>(Material))
		{
			return Base;
		}
		Material = Material->GetParentMaterial();
	}
	return nullptr;
}

// Tests the box against the four side planes and the near plane; there is no far plane. The test
// is conservative: a box near a corner of the view may pass although it is outside, which costs a
// draw but loses nothing visible.
bool IsBoxInView(const FBox& Box, const FSceneView& View, double TanHalfX, double TanHalfY)
{
	const FVector Center = Box.GetCenter() - View.Location;
	const FVector Extent = Box.GetExtent();
	// Each plane passes through the view point; its normal points into the view. A box is out when even its
	// corner furthest along the normal lies behind the plane.
	const FVector Normals[4] = {
		View.Forward * TanHalfX - View.Right,
		View.Forward * TanHalfX + View.Right,
		View.Forward * TanHalfY - View.Up,
		View.Forward * TanHalfY + View.Up,
	};
	for (const FVector& Normal : Normals)
	{
		// Reach is the box's half size projected onto the normal. With TanHalfX = 1, a centre 100
		// ahead and 150 to the right gives 100 - 150 = -50 on the right plane, so the box is kept
		// only if Reach is at least 50.
		const double Reach =
			std::abs(Normal.X) * Extent.X + std::abs(Normal.Y) * Extent.Y + std::abs(Normal.Z) * Extent.Z;
		if ((Center | Normal) + Reach < 0.0)
		{
			return false;
		}
	}
	const double ForwardReach =
		std::abs(View.Forward.X) * Extent.X + std::abs(View.Forward.Y) * Extent.Y + std::abs(View.Forward.Z) * Extent.Z;
	return (Center | View.Forward) + ForwardReach > FSceneView::NearClipPlaneCm;
}

// The order of these twelve floats must match the attribute offsets set in Initialize: position at
// 0, other end at 3, colour at 6, side and width at 10.
void PushLineVertex(std::vector<float>& Out, const float Position[3], const float Other[3], const FLinearColor& Color,
	float Side, float Width)
{
	Out.insert(Out.end(),
		{Position[0], Position[1], Position[2], Other[0], Other[1], Other[2], Color.R, Color.G, Color.B, Color.A, Side,
			Width});
}
} // namespace

FGLSceneRenderer::FGLSceneRenderer()
	: TintName(TEXT("Tint"))
	, ZenithName(TEXT("ZenithColor"))
	, HorizonName(TEXT("HorizonColor"))
{
}

// Detaching comes first so that a living world does not keep a listener pointer to a destroyed
// renderer. InstanceBuffer stands for the line buffer and line vertex array too, since Initialize
// creates the three together.
FGLSceneRenderer::~FGLSceneRenderer()
{
	DetachWorld();
	for (auto& Entry : Meshes)
	{
		glDeleteVertexArrays(1, &Entry.second->VertexArray);
		glDeleteBuffers(1, &Entry.second->VertexBuffer);
		glDeleteBuffers(1, &Entry.second->IndexBuffer);
	}
	if (InstanceBuffer != 0)
	{
		glDeleteBuffers(1, &InstanceBuffer);
		glDeleteBuffers(1, &LineBuffer);
		glDeleteVertexArrays(1, &LineVertexArray);
	}
}

// The buffers are made only after all four programs have built, so a failure here leaves no
// buffers behind. The line vertex array remembers LineBuffer and its layout, and DrawDebug can
// therefore refill the buffer without setting the attributes again.
bool FGLSceneRenderer::Initialize(FString& OutError)
{
	if (!LitProgram.Build("lit", GLShaderSources::MeshVertex, GLShaderSources::LitFragment, OutError)
		|| !UnlitProgram.Build("unlit", GLShaderSources::MeshVertex, GLShaderSources::UnlitFragment, OutError)
		|| !SkyProgram.Build("sky", GLShaderSources::MeshVertex, GLShaderSources::SkyFragment, OutError)
		|| !LineProgram.Build("line", GLShaderSources::LineVertex, GLShaderSources::LineFragment, OutError))
	{
		return false;
	}
	glGenBuffers(1, &InstanceBuffer);
	glGenBuffers(1, &LineBuffer);
	glGenVertexArrays(1, &LineVertexArray);
	glBindVertexArray(LineVertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, LineBuffer);
	const GLsizei Stride = FloatsPerLineVertex * sizeof(float);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(3 * sizeof(float)));
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(6 * sizeof(float)));
	glEnableVertexAttribArray(3);
	glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<const void*>(10 * sizeof(float)));
	glBindVertexArray(0);
	return true;
}

// The weak pointer no longer resolves once its world is gone, so a new world at the same address
// is still attached afresh.
void FGLSceneRenderer::AttachWorld(UWorld& World)
{
	if (AttachedWorld.Get() == &World)
	{
		return;
	}
	DetachWorld();
	AttachedWorld = TWeakObjectPtr<UWorld>(&World);
	World.AddPrimitiveListener(this, true);
}

// A world that has already died is not called; only the local lists are dropped. Components and
// ComponentIndices are cleared together because each index in the map refers to a place in the
// array.
void FGLSceneRenderer::DetachWorld()
{
	if (UWorld* World = AttachedWorld.Get())
	{
		World->RemovePrimitiveListener(this);
	}
	AttachedWorld.Reset();
	Components.Reset();
	ComponentIndices.clear();
}

// Ignores other primitive types, and a component reported twice, which would otherwise be drawn
// twice.
void FGLSceneRenderer::OnPrimitiveAdded(UPrimitiveComponent* Component)
{
	UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Component);
	if (Mesh == nullptr || ComponentIndices.count(Component) != 0)
	{
		return;
	}
	ComponentIndices.emplace(Component, Components.Add(Mesh));
}

void FGLSceneRenderer::OnPrimitiveRemoved(UPrimitiveComponent* Component)
{
	const auto Found = ComponentIndices.find(Component);
	if (Found == ComponentIndices.end())
	{
		return;
	}
	const int32 Index = Found->second;
	ComponentIndices.erase(Found);
	const int32 LastIndex = Components.Num() - 1;
	// Removal swaps the last component into the gap, so no other indices shift. Removing A from
	// [A, B, C] gives [C, B], and C's map entry changes from 2 to 0. Without that update a later
	// removal of C would hit the wrong slot.
	if (Index != LastIndex)
	{
		Components[Index] = Components[LastIndex];
		ComponentIndices[Components[Index]] = Index;
	}
	Components.RemoveAt(LastIndex);
}

// Returns the cached GPU geometry of the mesh, or uploads its LOD 0. A mesh without LODs,
// positions or indices, or with a normal count that differs from its position count, gives
// nullptr; that result is not cached, so the mesh is looked at again on the next call. A cache hit
// returns without reading the render data again.
FGLSceneRenderer::FMeshEntry* FGLSceneRenderer::FindOrUploadMesh(UStaticMesh* Mesh)
{
	const auto Found = Meshes.find(Mesh);
	if (Found != Meshes.end())
	{
		if (Found->second->Mesh.Get() == Mesh)
		{
			return Found->second.get();
		}
		// The address was reused by another mesh: drop the old geometry.
		glDeleteVertexArrays(1, &Found->second->VertexArray);
		glDeleteBuffers(1, &Found->second->VertexBuffer);
		glDeleteBuffers(1, &Found->second->IndexBuffer);
		Meshes.erase(Found);
	}
	const FStaticMeshRenderData& RenderData = Mesh->GetRenderData();
	if (RenderData.GetNumLODs() == 0)
	{
		return nullptr;
	}
	const FStaticMeshLODResources& LOD = RenderData.LODResources[0];
	if (LOD.Positions.IsEmpty() || LOD.Normals.Num() != LOD.Positions.Num() || LOD.Indices.IsEmpty())
	{
		return nullptr;
	}
	auto Entry = std::make_unique<FMeshEntry>();
	Entry->Mesh = TWeakObjectPtr<UStaticMesh>(Mesh);
	std::vector<float> Vertices;
	// Six floats per vertex, position then normal, interleaved to match the stride of the two
	// attributes below.
	Vertices.reserve(static_cast<size_t>(LOD.Positions.Num()) * 6);
	for (int32 Index = 0; Index < LOD.Positions.Num(); ++Index)
	{
		const FVector& P = LOD.Positions[Index];
		const FVector& N = LOD.Normals[Index];
		Vertices.insert(Vertices.end(),
			{static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z), static_cast<float>(N.X),
				static_cast<float>(N.Y), static_cast<float>(N.Z)});
	}
	for (const FStaticMeshSection& Section : LOD.Sections)
	{
		FMeshSection& Range = Entry->Sections.AddDefaulted_GetRef();
		Range.FirstIndex = Section.FirstIndex;
		Range.NumIndices = Section.NumTriangles * 3;
		Range.MaterialIndex = Section.MaterialIndex;
	}
	// A mesh without sections still gets one that spans the whole index list, since drawing goes
	// section by section.
	if (Entry->Sections.IsEmpty())
	{
		FMeshSection& Range = Entry->Sections.AddDefaulted_GetRef();
		Range.NumIndices = LOD.Indices.Num();
	}
	glGenVertexArrays(1, &Entry->VertexArray);
	glGenBuffers(1, &Entry->VertexBuffer);
	glGenBuffers(1, &Entry->IndexBuffer);
	glBindVertexArray(Entry->VertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, Entry->VertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(float)), Vertices.data(),
		GL_STATIC_DRAW);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(0));
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
		reinterpret_cast<const void*>(3 * sizeof(float)));
	// The index buffer binding is stored in the vertex array, so it must be made while that array
	// is bound.
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Entry->IndexBuffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(LOD.Indices.Num() * sizeof(uint32)),
		LOD.Indices.GetData(), GL_STATIC_DRAW);
	// Only the enabling and the per-instance step are fixed here. The pointers of these attributes
	// depend on where a batch lies in the shared instance buffer, so DrawBatches sets them before
	// each draw.
	for (int32 Attribute = 0; Attribute < InstanceAttributeCount; ++Attribute)
	{
		glEnableVertexAttribArray(InstanceAttributeBase + Attribute);
		glVertexAttribDivisor(InstanceAttributeBase + Attribute, 1);
	}
	glBindVertexArray(0);
	FMeshEntry* Result = Entry.get();
	Meshes.emplace(Mesh, std::move(Entry));
	return Result;
}

// Finds the batch with the same key or appends one, by linear search over this frame's batches.
// The reference is good only until the next call, which may grow Batches and move its elements.
FGLSceneRenderer::FBatch& FGLSceneRenderer::FindBatch(FMeshEntry* Mesh, int32 Section, EShading Shading, bool bTwoSided,
	const UMaterialInterface* SkyMaterial)
{
	for (FBatch& Batch : Batches)
	{
		if (Batch.Mesh == Mesh && Batch.Section == Section && Batch.Shading == Shading && Batch.bTwoSided == bTwoSided
			&& Batch.SkyMaterial == SkyMaterial)
		{
			return Batch;
		}
	}
	FBatch& Batch = Batches.emplace_back();
	Batch.Mesh = Mesh;
	Batch.Section = Section;
	Batch.Shading = Shading;
	Batch.bTwoSided = bTwoSided;
	Batch.SkyMaterial = SkyMaterial;
	return Batch;
}

// Turns the registered components into per-section instance data, 28 floats for each instance.
// Hidden or unregistered components and those of another world are skipped without being counted;
// CulledInstances counts only those outside the view.
void FGLSceneRenderer::GatherInstances(UWorld& World, const FSceneView& View, FRenderFrameStats& InOutStats)
{
	Batches.clear();
	// Half the view's width at depth 1. A 1280 x 720 view with 640 pixels per unit depth gives
	// TanHalfX = 640 / 640 = 1 and TanHalfY = 720 / 1280 = 0.5625.
	const double TanHalfX = static_cast<double>(View.Width) * 0.5 / View.PixelsPerUnitDepth;
	const double TanHalfY = TanHalfX * static_cast<double>(View.Height) / static_cast<double>(View.Width);
	for (UStaticMeshComponent* Component : Components)
	{
		if (!IsValid(Component) || !Component->IsRegistered() || Component->GetWorld() != &World
			|| !Component->IsVisible() || Component->IsHiddenInGame())
		{
			continue;
		}
		const AActor* Owner = Component->GetOwner();
		UStaticMesh* Mesh = Component->GetStaticMesh();
		if ((Owner != nullptr && Owner->IsHidden()) || Mesh == nullptr)
		{
			continue;
		}
		const FBox& Bounds = Component->GetBounds();
		// A component without valid bounds cannot be tested and is drawn rather than culled.
		if (Bounds.IsValid() && !IsBoxInView(Bounds, View, TanHalfX, TanHalfY))
		{
			++InOutStats.CulledInstances;
			continue;
		}
		FMeshEntry* Entry = FindOrUploadMesh(Mesh);
		const FTransform& Transform = Component->GetComponentTransform();
		const FVector Scale = Transform.GetScale3D();
		// A zero scale would divide by zero in the normal rows below, and a NaN would spread to
		// every vertex of the instance.
		if (Entry == nullptr || Scale.X == 0.0 || Scale.Y == 0.0 || Scale.Z == 0.0 || Transform.ContainsNaN())
		{
			continue;
		}
		const FQuat Rotation = Transform.GetRotation();
		const FVector Axes[3] = {Rotation.RotateVector(FVector(1.0, 0.0, 0.0)),
			Rotation.RotateVector(FVector(0.0, 1.0, 0.0)), Rotation.RotateVector(FVector(0.0, 0.0, 1.0))};
		const double Scales[3] = {Scale.X, Scale.Y, Scale.Z};
		// Subtracting in doubles before the cast to float keeps precision far from the world
		// origin, where a float can no longer hold small offsets.
		const FVector Relative = Transform.GetTranslation() - View.Location;
		const double Translation[3] = {Relative.X, Relative.Y, Relative.Z};
		// Floats 0..11 are the three world rows with the translation in the fourth column; 12..23
		// are the normal rows, whose fourth column stays 0.
		float Rows[FloatsPerInstance - 4] = {};
		for (int32 Row = 0; Row < 3; ++Row)
		{
			for (int32 Column = 0; Column < 3; ++Column)
			{
				const double Axis = Row == 0 ? Axes[Column].X : (Row == 1 ? Axes[Column].Y : Axes[Column].Z);
				Rows[Row * 4 + Column] = static_cast<float>(Axis * Scales[Column]);
				// Normals take the inverse scale so they stay perpendicular to the surface. With
				// scale (2, 1, 1), the tangent (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1,
				// 0) becomes (0.5, 1, 0); their dot product is 1 - 1 = 0.
				Rows[12 + Row * 4 + Column] = static_cast<float>(Axis / Scales[Column]);
			}
			Rows[Row * 4 + 3] = static_cast<float>(Translation[Row]);
		}
		for (int32 SectionIndex = 0; SectionIndex < Entry->Sections.Num(); ++SectionIndex)
		{
			const UMaterialInterface* Material = Component->GetMaterial(Entry->Sections[SectionIndex].MaterialIndex);
			const UMaterial* Base = FindBaseMaterial(Material);
			const bool bUnlit = Base != nullptr && Base->GetShadingModel() == EMaterialShadingModel::Unlit;
			const bool bTwoSided = Base != nullptr && Base->IsTwoSided();
			FLinearColor Zenith;
			FLinearColor Horizon;
			// A sky is recognised by its parameters: an unlit material that has both a zenith and
			// a horizon colour. Material cannot be null here, because bUnlit requires a base
			// material to have been found through it.
			const bool bSky = bUnlit && Material->GetVectorParameterValue(ZenithName, Zenith)
				&& Material->GetVectorParameterValue(HorizonName, Horizon);
			FLinearColor Tint = DefaultTint;
			if (Material != nullptr && !Material->GetVectorParameterValue(TintName, Tint))
			{
				Tint = DefaultTint;
			}
			const EShading Shading = bSky ? EShading::Sky : (bUnlit ? EShading::Unlit : EShading::Lit);
			// Only a sky carries its material in the key, since its colours are set once per
			// batch. Lit and unlit surfaces with different materials can share a batch, because
			// their tint travels with each instance.
			FBatch& Batch = FindBatch(Entry, SectionIndex, Shading, bTwoSided, bSky ? Material : nullptr);
			if (bSky)
			{
				Batch.SkyZenith = Zenith;
				Batch.SkyHorizon = Horizon;
			}
			Batch.Instances.insert(Batch.Instances.end(), Rows, Rows + (FloatsPerInstance - 4));
			Batch.Instances.insert(Batch.Instances.end(), {Tint.R, Tint.G, Tint.B, Tint.A});
		}
	}
}

// Program must already be in use, since glUniform writes to the current program. The arrays are
// uploaded at full size with unused entries at zero, and NumLights tells how many count; it must
// not exceed MaxDirectionalLights, which sizes both arrays.
void FGLSceneRenderer::SetLightUniforms(const FGLProgram& Program) const
{
	float Directions[FSceneLighting::MaxDirectionalLights * 3] = {};
	float Radiances[FSceneLighting::MaxDirectionalLights * 3] = {};
	for (int32 Index = 0; Index < Lighting.NumLights; ++Index)
	{
		const FSceneDirectionalLight& Light = Lighting.Lights[Index];
		Directions[Index * 3] = static_cast<float>(Light.Direction.X);
		Directions[Index * 3 + 1] = static_cast<float>(Light.Direction.Y);
		Directions[Index * 3 + 2] = static_cast<float>(Light.Direction.Z);
		Radiances[Index * 3] = Light.Radiance.R;
		Radiances[Index * 3 + 1] = Light.Radiance.G;
		Radiances[Index * 3 + 2] = Light.Radiance.B;
	}
	glUniform1i(Program.Uniform("NumLights"), Lighting.NumLights);
	glUniform3fv(Program.Uniform("LightDirection"), FSceneLighting::MaxDirectionalLights, Directions);
	glUniform3fv(Program.Uniform("LightRadiance"), FSceneLighting::MaxDirectionalLights, Radiances);
}

// Packs all batches into one instance buffer, sets the uniforms once per program, then draws in
// three passes. Lighting must already hold this frame's values.
void FGLSceneRenderer::DrawBatches(const FSceneView& View, const float* ViewProjection, FRenderFrameStats& InOutStats)
{
	InstanceUpload.clear();
	std::vector<size_t> Offsets;
	Offsets.reserve(Batches.size());
	for (const FBatch& Batch : Batches)
	{
		// Offsets are counted in floats and run parallel to Batches, so the batch list must not
		// change between here and the draws.
		Offsets.push_back(InstanceUpload.size());
		InstanceUpload.insert(InstanceUpload.end(), Batch.Instances.begin(), Batch.Instances.end());
	}
	if (InstanceUpload.empty())
	{
		return;
	}
	glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
	// Orphaning the store lets the driver keep drawing from last frame's copy while this one is written.
	glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceUpload.size() * sizeof(float)), nullptr,
		GL_STREAM_DRAW);
	glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(InstanceUpload.size() * sizeof(float)),
		InstanceUpload.data());

	LitProgram.Use();
	glUniformMatrix4fv(LitProgram.Uniform("ViewProjection"), 1, GL_FALSE, ViewProjection);
	SetLightUniforms(LitProgram);
	glUniform3f(LitProgram.Uniform("AmbientUp"), Lighting.AmbientUp.R, Lighting.AmbientUp.G, Lighting.AmbientUp.B);
	glUniform3f(LitProgram.Uniform("AmbientHorizon"), Lighting.AmbientHorizon.R, Lighting.AmbientHorizon.G,
		Lighting.AmbientHorizon.B);
	glUniform3f(LitProgram.Uniform("AmbientDown"), Lighting.AmbientDown.R, Lighting.AmbientDown.G,
		Lighting.AmbientDown.B);
	glUniform3f(LitProgram.Uniform("FogColor"), Lighting.FogColor.R, Lighting.FogColor.G, Lighting.FogColor.B);
	glUniform1f(LitProgram.Uniform("FogDensity"), FSceneLighting::FogDensityPerCm);
	UnlitProgram.Use();
	glUniformMatrix4fv(UnlitProgram.Uniform("ViewProjection"), 1, GL_FALSE, ViewProjection);
	SkyProgram.Use();
	glUniformMatrix4fv(SkyProgram.Uniform("ViewProjection"), 1, GL_FALSE, ViewProjection);
	SetLightUniforms(SkyProgram);

	// The winding that faces out in the world's left-handed frame turns clockwise in GL's view space.
	glFrontFace(GL_CW);
	// The sky goes first with depth test and depth writes off, so whatever is drawn later covers
	// it at any distance. Lit and unlit surfaces then sort themselves out through the depth
	// buffer.
	const EShading PassOrder[3] = {EShading::Sky, EShading::Lit, EShading::Unlit};
	for (const EShading Pass : PassOrder)
	{
		const FGLProgram& Program =
			Pass == EShading::Sky ? SkyProgram : (Pass == EShading::Lit ? LitProgram : UnlitProgram);
		Program.Use();
		const bool bSky = Pass == EShading::Sky;
		if (bSky)
		{
			glDisable(GL_DEPTH_TEST);
			glDepthMask(GL_FALSE);
		}
		else
		{
			glEnable(GL_DEPTH_TEST);
			glDepthFunc(GL_LESS);
			glDepthMask(GL_TRUE);
		}
		for (size_t BatchIndex = 0; BatchIndex < Batches.size(); ++BatchIndex)
		{
			const FBatch& Batch = Batches[BatchIndex];
			if (Batch.Shading != Pass || Batch.Instances.empty())
			{
				continue;
			}
			// The sky is drawn from whichever side the view sees it, so it is never culled.
			if (Batch.bTwoSided || bSky)
			{
				glDisable(GL_CULL_FACE);
			}
			else
			{
				glEnable(GL_CULL_FACE);
				glCullFace(GL_BACK);
			}
			if (Pass == EShading::Lit)
			{
				glUniform1i(LitProgram.Uniform("bTwoSided"), Batch.bTwoSided ? 1 : 0);
			}
			if (bSky)
			{
				glUniform3f(SkyProgram.Uniform("SkyZenith"), Batch.SkyZenith.R, Batch.SkyZenith.G, Batch.SkyZenith.B);
				glUniform3f(SkyProgram.Uniform("SkyHorizon"), Batch.SkyHorizon.R, Batch.SkyHorizon.G,
					Batch.SkyHorizon.B);
			}
			const int32 NumInstances = static_cast<int32>(Batch.Instances.size() / FloatsPerInstance);
			const FMeshSection& Section = Batch.Mesh->Sections[Batch.Section];
			glBindVertexArray(Batch.Mesh->VertexArray);
			// glVertexAttribPointer records the buffer bound at the time of the call, so the
			// instance buffer has to be bound before the pointers are set.
			glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
			// The draw call takes no first instance, so the pointers are moved to the batch's data
			// instead. A batch that follows two instances starts at 56 floats, or 224 bytes, and
			// its tint, attribute 6, at 224 + 96 = 320.
			const size_t BaseBytes = Offsets[BatchIndex] * sizeof(float);
			for (int32 Attribute = 0; Attribute < InstanceAttributeCount; ++Attribute)
			{
				glVertexAttribPointer(InstanceAttributeBase + Attribute, 4, GL_FLOAT, GL_FALSE,
					FloatsPerInstance * sizeof(float),
					reinterpret_cast<const void*>(BaseBytes + static_cast<size_t>(Attribute) * 4 * sizeof(float)));
			}
			glDrawElementsInstanced(GL_TRIANGLES, Section.NumIndices, GL_UNSIGNED_INT,
				reinterpret_cast<const void*>(static_cast<size_t>(Section.FirstIndex) * sizeof(uint32)), NumInstances);
			++InOutStats.DrawCalls;
			++InOutStats.MeshBatches;
			InOutStats.MeshInstances += NumInstances;
			InOutStats.Triangles += static_cast<int64>(Section.NumIndices / 3) * NumInstances;
		}
	}
	glBindVertexArray(0);
	// Culling is off and depth writes are on again when this returns, so later quads are kept
	// whichever way they wind.
	glDisable(GL_CULL_FACE);
	glDepthMask(GL_TRUE);
}

// Clips one segment against the near margin and appends it as six vertices to the depth-tested or
// the on-top list. Once the frame's segment limit is reached, further segments are dropped, so
// later requests lose out first.
void FGLSceneRenderer::AppendDebugSegment(const FSceneView& View, const FVector& Start, const FVector& End,
	const FDebugDrawRequest& Request, const FLinearColor& Color)
{
	if (FrameSegments >= MaxDebugSegmentsPerFrame)
	{
		return;
	}
	FVector A = Start - View.Location;
	FVector B = End - View.Location;
	const double Near = FSceneView::NearClipPlaneCm + LineNearMarginCm;
	const double DepthA = A | View.Forward;
	const double DepthB = B | View.Forward;
	if ((DepthA < Near && DepthB < Near) || A.ContainsNaN() || B.ContainsNaN())
	{
		return;
	}
	if (DepthA < Near)
	{
		// Here one end lies in front of the margin and one behind it, so the divisor is positive.
		// If Near were 10, depths of 5 and 25 would move A by (10 - 5) / (25 - 5) = 0.25 of the
		// way towards B.
		A = A + (B - A) * ((Near - DepthA) / (DepthB - DepthA));
	}
	else if (DepthB < Near)
	{
		B = B + (A - B) * ((Near - DepthB) / (DepthA - DepthB));
	}
	const float PA[3] = {static_cast<float>(A.X), static_cast<float>(A.Y), static_cast<float>(A.Z)};
	const float PB[3] = {static_cast<float>(B.X), static_cast<float>(B.Y), static_cast<float>(B.Z)};
	const float Width = Request.Thickness > 1.0f ? Request.Thickness : 1.0f;
	// Priority 0 is hidden by nearer geometry; any other value is drawn over everything.
	std::vector<float>& Out = Request.DepthPriority == 0 ? DepthLineVertices : OnTopLineVertices;
	// Two triangles: A+ A- B+ and A- B- B+ (B's side is mirrored because its direction points back to A).
	PushLineVertex(Out, PA, PB, Color, 1.0f, Width);
	PushLineVertex(Out, PA, PB, Color, -1.0f, Width);
	PushLineVertex(Out, PB, PA, Color, -1.0f, Width);
	PushLineVertex(Out, PA, PB, Color, -1.0f, Width);
	PushLineVertex(Out, PB, PA, Color, 1.0f, Width);
	PushLineVertex(Out, PB, PA, Color, -1.0f, Width);
	++FrameSegments;
}

// Breaks every active request into segments, then draws the two vertex lists with at most one call
// each. Lines come after the meshes so that the depth test sees the finished scene.
void FGLSceneRenderer::DrawDebug(UWorld& World, const FSceneView& View, const float* ViewProjection,
	FRenderFrameStats& InOutStats)
{
	DepthLineVertices.clear();
	OnTopLineVertices.clear();
	FrameSegments = 0;
	for (const FDebugDrawRequest& Request : World.GetDebugDrawList().GetActiveRequests())
	{
		const FLinearColor Color = FLinearColor::FromSRGBColor(Request.Color);
		// The upper bound matters most for spheres, whose segment count grows with the square of
		// this number.
		const int32 Segments = std::clamp(Request.Segments, FDebugDrawList::MinSegments, MaxDebugSegmentsPerShape);
		switch (Request.Shape)
		{
			case EDebugDrawShape::Line:
				AppendDebugSegment(View, Request.Start, Request.End, Request, Color);
				break;
			case EDebugDrawShape::Circle:
			{
				// The ring starts on AxisY and turns towards AxisZ. With 4 segments the points are
				// +Y, +Z, -Y, -Z and +Y again, which closes it.
				const double Step = 2.0 * UE_DOUBLE_PI / Segments;
				FVector Previous = Request.Start + Request.AxisY * Request.Radius;
				for (int32 Index = 1; Index <= Segments; ++Index)
				{
					const double Angle = Step * Index;
					const FVector Next = Request.Start
						+ (Request.AxisY * std::cos(Angle) + Request.AxisZ * std::sin(Angle)) * Request.Radius;
					AppendDebugSegment(View, Previous, Next, Request, Color);
					Previous = Next;
				}
				break;
			}
			case EDebugDrawShape::Sphere:
			{
				// Rings of latitude and meridians of longitude, Segments of each, every cell drawn by two edges.
				const double LatitudeStep = UE_DOUBLE_PI / Segments;
				const double LongitudeStep = 2.0 * UE_DOUBLE_PI / Segments;
				for (int32 Latitude = 0; Latitude < Segments; ++Latitude)
				{
					const double Polar = LatitudeStep * Latitude;
					const double NextPolar = LatitudeStep * (Latitude + 1);
					for (int32 Longitude = 0; Longitude < Segments; ++Longitude)
					{
						const double Azimuth = LongitudeStep * Longitude;
						const double NextAzimuth = LongitudeStep * (Longitude + 1);
						const FVector Point = Request.Start
							+ FVector(std::sin(Polar) * std::cos(Azimuth), std::sin(Polar) * std::sin(Azimuth),
								  std::cos(Polar))
								* Request.Radius;
						const FVector AlongRing = Request.Start
							+ FVector(std::sin(Polar) * std::cos(NextAzimuth), std::sin(Polar) * std::sin(NextAzimuth),
								  std::cos(Polar))
								* Request.Radius;
						const FVector AlongMeridian = Request.Start
							+ FVector(std::sin(NextPolar) * std::cos(Azimuth), std::sin(NextPolar) * std::sin(Azimuth),
								  std::cos(NextPolar))
								* Request.Radius;
						// The ring at latitude 0 shrinks to the pole itself and is left out. With
						// 4 segments this gives 16 meridian edges and 3 * 4 = 12 ring edges, 28 in
						// all.
						if (Latitude > 0)
						{
							AppendDebugSegment(View, Point, AlongRing, Request, Color);
						}
						AppendDebugSegment(View, Point, AlongMeridian, Request, Color);
					}
				}
				break;
			}
		}
	}
	// Counts the segments that were kept, not those clipped away or dropped at the limit.
	InOutStats.DebugSegments += FrameSegments;
	if (DepthLineVertices.empty() && OnTopLineVertices.empty())
	{
		return;
	}
	LineProgram.Use();
	glUniformMatrix4fv(LineProgram.Uniform("ViewProjection"), 1, GL_FALSE, ViewProjection);
	glUniform2f(LineProgram.Uniform("ViewportSize"), static_cast<float>(View.Width), static_cast<float>(View.Height));
	glBindVertexArray(LineVertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, LineBuffer);
	glEnable(GL_BLEND);
	// This blend expects the fragment colour to be multiplied by its alpha already.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	// Lines test depth but do not write it, so they never hide one another.
	glDepthMask(GL_FALSE);
	const std::vector<float>* Lists[2] = {&DepthLineVertices, &OnTopLineVertices};
	for (int32 ListIndex = 0; ListIndex < 2; ++ListIndex)
	{
		const std::vector<float>& Vertices = *Lists[ListIndex];
		if (Vertices.empty())
		{
			continue;
		}
		if (ListIndex == 0)
		{
			glEnable(GL_DEPTH_TEST);
			glDepthFunc(GL_LEQUAL);
		}
		else
		{
			glDisable(GL_DEPTH_TEST);
		}
		// Both lists share one buffer. GL runs commands in order, so refilling it for the second
		// list does not disturb the first draw.
		glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(float)), Vertices.data(),
			GL_STREAM_DRAW);
		// One segment is 72 floats, or 72 / 12 = 6 vertices.
		glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(Vertices.size() / FloatsPerLineVertex));
		++InOutStats.DrawCalls;
	}
	glBindVertexArray(0);
	glDisable(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);
}

// Expects the target framebuffer and viewport to be bound by the caller. Gathering comes before
// the lighting because the sky colours are found in the batches.
void FGLSceneRenderer::Draw(UWorld& World, const FSceneView& View, FRenderFrameStats& InOutStats)
{
	AttachWorld(World);
	GatherInstances(World, View, InOutStats);
	FLinearColor SkyZenith = FSceneLighting::DefaultSkyZenith;
	FLinearColor SkyHorizon = FSceneLighting::DefaultSkyHorizon;
	// The first sky batch decides the colours passed to the lighting; without one the defaults
	// stand.
	for (const FBatch& Batch : Batches)
	{
		if (Batch.Shading == EShading::Sky)
		{
			SkyZenith = Batch.SkyZenith;
			SkyHorizon = Batch.SkyHorizon;
			break;
		}
	}
	Lighting = FSceneLighting::Gather(World, SkyZenith, SkyHorizon);

	// glClear obeys the scissor box and the depth mask, so both are reset first; otherwise part of
	// the colour or all of the depth could survive from the previous frame.
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
	glClearColor(Lighting.FogColor.R, Lighting.FogColor.G, Lighting.FogColor.B, 1.0f);
	glClearDepth(1.0);
	glDepthMask(GL_TRUE);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	const FViewProjection Matrix = FViewProjection::Make(View);
	DrawBatches(View, Matrix.Matrix, InOutStats);
	DrawDebug(World, View, Matrix.Matrix, InOutStats);
}
