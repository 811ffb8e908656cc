#pragma once

// FGLSceneRenderer: the 3D part of a frame. It mirrors the world's static-mesh components through the world's
// primitive listener, and each frame draws every visible one (component visible, not hidden in game, owner not
// hidden, a mesh with geometry, inside the view) with its world transform and the "Tint" of its material, one
// instanced draw per mesh section and shading kind: lit (DefaultLit), unlit, and the sky (an unlit material with
// "ZenithColor" and "HorizonColor", drawn first, behind everything). Lights come from FSceneLighting. Debug lines,
// circles and spheres follow, depth-tested unless their depth priority puts them on top.
// Mesh geometry is uploaded on first use and kept while the mesh object lives (meshes do not change after load).

#include "Core/Array.h"
#include "Core/LinearColor.h"
#include "Core/Name.h"
#include "Core/String.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/PrimitiveListener.h"
#include "Engine/SceneView.h"
#include "GLProgram.h"
#include "Render/RenderStats.h"
#include "Render/SceneLighting.h"

#include <epoxy/gl.h>

#include <memory>
#include <unordered_map>
#include <vector>

class UMaterialInterface;
class UStaticMesh;
class UStaticMeshComponent;
class UWorld;
struct FDebugDrawRequest;

class FGLSceneRenderer final : public IPrimitiveListener
{
public:
	// Segments of a circle, or of a sphere's rings, are capped so a wild request cannot flood a frame.
	static constexpr int32 MaxDebugSegmentsPerShape = 256;
	static constexpr int32 MaxDebugSegmentsPerFrame = 262144;

	FGLSceneRenderer();
	~FGLSceneRenderer() override;

	// Builds the programs and buffers; false with OutError when the driver refuses a shader.
	[[nodiscard]] bool Initialize(FString& OutError);
	// Starts mirroring World (stops mirroring the previous one); nothing when it already mirrors World.
	void AttachWorld(UWorld& World);
	void DetachWorld();

	// Draws World from View into the bound scene target (already cleared by this call); adds to InOutStats.
	void Draw(UWorld& World, const FSceneView& View, FRenderFrameStats& InOutStats);
	// The lighting of the last frame drawn.
	const FSceneLighting& GetLastLighting() const { return Lighting; }

	void OnPrimitiveAdded(UPrimitiveComponent* Component) override;
	void OnPrimitiveMoved(UPrimitiveComponent* Component) override {}
	void OnPrimitiveChanged(UPrimitiveComponent* Component) override {}
	void OnPrimitiveRemoved(UPrimitiveComponent* Component) override;

private:
	enum class EShading : uint8
	{
		Sky,
		Lit,
		Unlit,
	};

	struct FMeshSection
	{
		int32 FirstIndex = 0;
		int32 NumIndices = 0;
		int32 MaterialIndex = 0;
	};

	struct FMeshEntry
	{
		TWeakObjectPtr<UStaticMesh> Mesh;
		GLuint VertexArray = 0;
		GLuint VertexBuffer = 0;
		GLuint IndexBuffer = 0;
		TArray<FMeshSection> Sections;
	};

	struct FBatch
	{
		FMeshEntry* Mesh = nullptr;
		int32 Section = 0;
		EShading Shading = EShading::Lit;
		bool bTwoSided = false;
		const UMaterialInterface* SkyMaterial = nullptr; // sky batches only
		FLinearColor SkyZenith = FSceneLighting::DefaultSkyZenith;
		FLinearColor SkyHorizon = FSceneLighting::DefaultSkyHorizon;
		std::vector<float> Instances; // FloatsPerInstance per instance
	};

	FMeshEntry* FindOrUploadMesh(UStaticMesh* Mesh);
	void GatherInstances(UWorld& World, const FSceneView& View, FRenderFrameStats& InOutStats);
	FBatch& FindBatch(FMeshEntry* Mesh, int32 Section, EShading Shading, bool bTwoSided,
		const UMaterialInterface* SkyMaterial);
	void DrawBatches(const FSceneView& View, const float* ViewProjection, FRenderFrameStats& InOutStats);
	void SetLightUniforms(const FGLProgram& Program) const;
	void DrawDebug(UWorld& World, const FSceneView& View, const float* ViewProjection, FRenderFrameStats& InOutStats);
	void AppendDebugSegment(const FSceneView& View, const FVector& Start, const FVector& End,
		const FDebugDrawRequest& Request, const FLinearColor& Color);

	TWeakObjectPtr<UWorld> AttachedWorld;
	TArray<UStaticMeshComponent*> Components;
	std::unordered_map<const UPrimitiveComponent*, int32> ComponentIndices;
	std::unordered_map<const UStaticMesh*, std::unique_ptr<FMeshEntry>> Meshes;
	std::vector<FBatch> Batches;
	std::vector<float> InstanceUpload;
	std::vector<float> OnTopLineVertices;
	std::vector<float> DepthLineVertices;
	FSceneLighting Lighting;
	FGLProgram LitProgram;
	FGLProgram UnlitProgram;
	FGLProgram SkyProgram;
	FGLProgram LineProgram;
	GLuint InstanceBuffer = 0;
	GLuint LineVertexArray = 0;
	GLuint LineBuffer = 0;
	FName TintName;
	FName ZenithName;
	FName HorizonName;
	int32 FrameSegments = 0;
};
