/*
 * Tests the asset registry in two ways: against the content folder the build generates, and
 * against small files the tests write themselves. Tables of paths, sounds, shapes and broken files
 * feed parameterised tests, which load a row's path and compare the resulting object, or the
 * logged warning, with that row. The hand-made files come from the WAVE and JSON builders, go into
 * a temporary folder, and are reached by pointing the registry at that folder for the length of a
 * test. The registry is one shared object, so loaded assets, remembered misses and the folder
 * override can outlive the test that caused them. Tests that count warnings therefore clear the
 * remembered misses first or use asset names of their own.
 */
#include "Engine/AssetRegistry.h"

#include "Core/LinearColor.h"
#include "Core/Logging.h"
#include "Core/Name.h"
#include "Core/Paths.h"
#include "Core/String.h"
#include "Engine/Material.h"
#include "Engine/MaterialInstanceDynamic.h"
#include "Engine/SoundWave.h"
#include "Engine/StaticMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Absolute error allowed on a normal's length, so 0.9999 to 1.0001 passes.
constexpr double UnitLengthTolerance = 1e-4;
// Together with MaxMechTriangles this sets the limit for one armour part: 1500 / 25 = 60 triangles
// at LOD 0.
constexpr int32 ArmorPartsPerMech = 25;
constexpr int32 MaxMechTriangles = 1500;

// The tables store this tag in place of a class pointer, so StaticClass() is called from ClassOf
// when a test runs and not while the globals are being initialised.
enum class EAssetKind
{
	Mesh,
	Material,
	Sound,
};

struct FGamePathCase
{
	// Ends up as the last part of the test's name through CaseName. GoogleTest accepts letters,
	// digits and underscores there, and the names within one table must differ.
	const char* Name;
	const TCHAR* Path;
	EAssetKind Kind;
};

// Every path the game loads: the basic shapes it names, both materials and their fallback, the armour mesh and
// each sound it plays in both sets ("/Game/<Set>/S_<Name>.S_<Name>").
const FGamePathCase GamePaths[] = {
	{"Cube", TEXT("/Engine/BasicShapes/Cube.Cube"), EAssetKind::Mesh},
	{"Sphere", TEXT("/Engine/BasicShapes/Sphere.Sphere"), EAssetKind::Mesh},
	{"Cylinder", TEXT("/Engine/BasicShapes/Cylinder.Cylinder"), EAssetKind::Mesh},
	{"Cone", TEXT("/Engine/BasicShapes/Cone.Cone"), EAssetKind::Mesh},
	{"Plane", TEXT("/Engine/BasicShapes/Plane.Plane"), EAssetKind::Mesh},
	{"BasicShapeMaterial", TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"), EAssetKind::Material},
	{"PrototypeMaterial", TEXT("/Game/Prototype/M_Prototype.M_Prototype"), EAssetKind::Material},
	{"SkyMaterial", TEXT("/Game/Prototype/M_Sky.M_Sky"), EAssetKind::Material},
	{"ArmorMesh", TEXT("/Game/Consolidation/SM_Armor.SM_Armor"), EAssetKind::Mesh},
	{"PrototypeStep", TEXT("/Game/Prototype/S_Step.S_Step"), EAssetKind::Sound},
	{"PrototypeLand", TEXT("/Game/Prototype/S_Land.S_Land"), EAssetKind::Sound},
	{"PrototypeServo", TEXT("/Game/Prototype/S_Servo.S_Servo"), EAssetKind::Sound},
	{"PrototypeShot", TEXT("/Game/Prototype/S_Shot.S_Shot"), EAssetKind::Sound},
	{"PrototypeHeat", TEXT("/Game/Prototype/S_Heat.S_Heat"), EAssetKind::Sound},
	{"PrototypeImpact", TEXT("/Game/Prototype/S_Impact.S_Impact"), EAssetKind::Sound},
	{"PrototypeDash", TEXT("/Game/Prototype/S_Dash.S_Dash"), EAssetKind::Sound},
	{"PrototypeMelee", TEXT("/Game/Prototype/S_Melee.S_Melee"), EAssetKind::Sound},
	{"ConsolidationStep", TEXT("/Game/Consolidation/S_Step.S_Step"), EAssetKind::Sound},
	{"ConsolidationLand", TEXT("/Game/Consolidation/S_Land.S_Land"), EAssetKind::Sound},
	{"ConsolidationServo", TEXT("/Game/Consolidation/S_Servo.S_Servo"), EAssetKind::Sound},
	{"ConsolidationShot", TEXT("/Game/Consolidation/S_Shot.S_Shot"), EAssetKind::Sound},
	{"ConsolidationHeat", TEXT("/Game/Consolidation/S_Heat.S_Heat"), EAssetKind::Sound},
	{"ConsolidationImpact", TEXT("/Game/Consolidation/S_Impact.S_Impact"), EAssetKind::Sound},
	{"ConsolidationDash", TEXT("/Game/Consolidation/S_Dash.S_Dash"), EAssetKind::Sound},
	{"ConsolidationMelee", TEXT("/Game/Consolidation/S_Melee.S_Melee"), EAssetKind::Sound},
};

// Gives the exact class a row's asset must have. A new EAssetKind needs its own case here,
// otherwise it falls through to the null return and the class comparison fails.
UClass* ClassOf(EAssetKind Kind)
{
	switch (Kind)
	{
		case EAssetKind::Mesh:
			return UStaticMesh::StaticClass();
		case EAssetKind::Material:
			return UMaterial::StaticClass();
		case EAssetKind::Sound:
			return USoundWave::StaticClass();
	}
	return nullptr;
}

// Name generator handed to INSTANTIATE_TEST_SUITE_P. It works for any case struct that has a Name
// member, so a failing row shows up as "/Cube" and not as "/0".
template <typename TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& Info)
{
	return Info.param.Name;
}

// Failure messages name the row instead of dumping its bytes.
template <typename TCase>
void PrintCase(const TCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

// Lines of the content layer's log while alive, kept off stdout.
class FContentLogCapture
{
public:
	// Registers this object's own address with the logger. The object must therefore stay where it
	// is until it is destroyed, which is why copying is deleted below.
	FContentLogCapture()
	{
		FLog::SetStdoutEnabled(false);
		FLog::SetSink(&FContentLogCapture::Receive, this);
	}
	// Puts back fixed defaults, no sink and stdout on, and not whatever was set before. Two
	// captures must not overlap: the inner one's end would detach the outer one as well. The sink
	// goes first, so no line can reach a destroyed object.
	~FContentLogCapture()
	{
		FLog::SetSink(nullptr, nullptr);
		FLog::SetStdoutEnabled(true);
	}
	FContentLogCapture(const FContentLogCapture&) = delete;
	FContentLogCapture& operator=(const FContentLogCapture&) = delete;

	std::vector<std::string> Warnings;

private:
	// Static because the logger takes a plain function pointer; User carries the "this" given to
	// SetSink. Lines of other categories, and LogContent lines at a verbosity other than Warning,
	// are dropped, so the size of Warnings is an exact count of content warnings.
	static void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Line, void* User)
	{
		if (FString(Category.Name) == TEXT("LogContent") && Verbosity == ELogVerbosity::Warning)
		{
			static_cast<FContentLogCapture*>(User)->Warnings.push_back(Line.ToUtf8());
		}
	}
};

// Checks that every triangle is wound outward (its face normal agrees with the normals at its corners) and that
// every normal has unit length.
void ExpectOutwardUnitNormals(const FStaticMeshLODResources& Lod)
{
	// Stored normals are tested for length first, because the winding check below looks at the
	// sign of a dot product and would accept a normal of the wrong length.
	for (const FVector& Normal : Lod.Normals)
	{
		EXPECT_NEAR(Normal.Size(), 1.0, UnitLengthTolerance);
	}
	// Counts corners, not triangles: a triangle that is fully flipped adds 3. Summing first gives
	// one failure per mesh instead of one per corner.
	int32 Inward = 0;
	// The "+ 2" bound keeps the last read inside the list, so one or two leftover indices are
	// skipped. An empty list passes without a check.
	for (int32 Index = 0; Index + 2 < Lod.Indices.Num(); Index += 3)
	{
		const uint32 Corners[3] = {Lod.Indices[Index], Lod.Indices[Index + 1], Lod.Indices[Index + 2]};
		// Corners (0,0,0), (100,0,0), (0,100,0) give edges (100,0,0) and (0,100,0), whose cross
		// product is (0,0,10000). Against a normal of (0,0,1) the dot product is 10000, which is
		// outward. Swapping the last two corners gives -10000.
		const FVector Face = FVector::CrossProduct(Lod.Positions[Corners[1]] - Lod.Positions[Corners[0]],
			Lod.Positions[Corners[2]] - Lod.Positions[Corners[0]]);
		for (const uint32 Corner : Corners)
		{
			// Zero counts as inward too, so a triangle without area, whose cross product is the
			// zero vector, fails the check.
			if (FVector::DotProduct(Face, Lod.Normals[Corner]) <= 0.0)
			{
				++Inward;
			}
		}
	}
	EXPECT_EQ(Inward, 0);
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the same namespace as
// the case type. Each case type has a small overload like this one that forwards to the shared
// template.
void PrintTo(const FGamePathCase& Case, std::ostream* Out)
{
	PrintCase(Case, Out);
}

using FAssetRegistryGamePath = testing::TestWithParam<FGamePathCase>;

// Loads the path, checks the object's identity, then asks for it twice more by different calls.
// The class comparison is exact, so a subclass of the expected class would fail too.
TEST_P(FAssetRegistryGamePath, LoadsAsItsKindAndLaterFindsTheSameObject)
{
	const FGamePathCase& Case = GetParam();
	UObject* Asset = FAssetRegistry::Get().LoadAsset(Case.Path);
	ASSERT_NE(Asset, nullptr) << "content folder: " << FAssetRegistry::Get().GetContentDir().ToUtf8();
	EXPECT_EQ(Asset->GetClass(), ClassOf(Case.Kind));
	EXPECT_EQ(Asset->GetPathName(), FString(Case.Path));
	EXPECT_TRUE(Asset->IsRooted());
	// Read after the first load, because that load may or may not add to the counter, depending on
	// whether an earlier test already loaded the asset. From here on the number must stand still.
	const int32 LoadsBefore = FAssetRegistry::Get().GetNumAssetsLoaded();
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Case.Path), Asset);
	EXPECT_EQ(FAssetRegistry::Get().FindLoadedAsset(Case.Path), Asset);
	EXPECT_EQ(FAssetRegistry::Get().GetNumAssetsLoaded(), LoadsBefore);
}

// Produces one test per row, named like
// Table/FAssetRegistryGamePath.LoadsAsItsKindAndLaterFindsTheSameObject/Cube, which is also the
// form a --gtest_filter has to match.
INSTANTIATE_TEST_SUITE_P(Table, FAssetRegistryGamePath, testing::ValuesIn(GamePaths), CaseName<FGamePathCase>);

struct FUnknownPathCase
{
	const char* Name;
	const TCHAR* Path;
};

// Several rows are near misses of paths that do load, so a refusal points at the one part that
// differs. S_Shot.S_Step, for instance, joins two names that both exist in that folder, and
// OtherCase is the lower-case spelling of a valid sound path.
const FUnknownPathCase UnknownPaths[] = {
	{"MissingSound", TEXT("/Game/Prototype/S_Missing.S_Missing")},
	{"MissingFolder", TEXT("/Game/Nowhere/S_Shot.S_Shot")},
	{"UnknownShape", TEXT("/Engine/BasicShapes/Torus.Torus")},
	{"ShapeOutsideItsFolder", TEXT("/Engine/Other/Cube.Cube")},
	{"ObjectNamedUnlikeItsPackage", TEXT("/Game/Prototype/S_Shot.S_Step")},
	{"NoObjectName", TEXT("/Game/Prototype/S_Shot")},
	{"ParentFolderStep", TEXT("/Game/../Prototype/S_Shot.S_Shot")},
	{"RelativePath", TEXT("Game/Prototype/S_Shot.S_Shot")},
	{"OtherCase", TEXT("/game/prototype/s_shot.s_shot")},
	{"UnknownMount", TEXT("/Script/Prototype/S_Shot.S_Shot")},
	{"MountOnly", TEXT("/Game.Game")},
	{"Empty", TEXT("")},
};

void PrintTo(const FUnknownPathCase& Case, std::ostream* Out)
{
	PrintCase(Case, Out);
}

using FAssetRegistryUnknownPath = testing::TestWithParam<FUnknownPathCase>;

// Asks three times, twice through the registry and once through LoadObject, and expects a single
// warning: the first miss is reported and the later ones are answered quietly.
TEST_P(FAssetRegistryUnknownPath, GivesNoneAndWarnsOnlyOnce)
{
	const FUnknownPathCase& Case = GetParam();
	// Without this a miss remembered from an earlier run of the same path, as with --gtest_repeat,
	// would be answered silently and the count below would be 0 instead of 1.
	FAssetRegistry::Get().ForgetMissingAssets();
	FContentLogCapture Log;
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Case.Path), nullptr);
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Case.Path), nullptr);
	EXPECT_EQ(LoadObject<UObject>(nullptr, Case.Path), nullptr);
	EXPECT_EQ(Log.Warnings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, FAssetRegistryUnknownPath, testing::ValuesIn(UnknownPaths), CaseName<FUnknownPathCase>);

// The first two requests name assets that exist but have an unrelated class. The last two ask
// through a base class and must succeed, which shows that the nulls come from the class check and
// not from a failed load.
TEST(FAssetRegistry, TypedLoadOfAnotherClassGivesNone)
{
	EXPECT_EQ(LoadObject<USoundBase>(nullptr, TEXT("/Game/Prototype/M_Prototype.M_Prototype")), nullptr);
	EXPECT_EQ(LoadObject<UMaterialInterface>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube")), nullptr);
	EXPECT_NE(LoadObject<UMaterialInterface>(nullptr, TEXT("/Game/Prototype/M_Prototype.M_Prototype")), nullptr);
	EXPECT_NE(LoadObject<USoundBase>(nullptr, TEXT("/Game/Consolidation/S_Shot.S_Shot")), nullptr);
}

// Needs the registry without a folder override, which FContentFolderTest clears in its TearDown.
TEST(FAssetRegistry, ContentFolderIsTheBuildsGeneratedOne)
{
	const FString ContentDir = FAssetRegistry::Get().GetContentDir();
	// The closing slash matters to callers: the next check appends a relative file name straight
	// to this string.
	EXPECT_TRUE(ContentDir.EndsWith(TEXT("Content/"), ESearchCase::CaseSensitive)) << ContentDir.ToUtf8();
	EXPECT_TRUE(FPaths::FileExists(ContentDir + TEXT("Consolidation/SM_Armor.kvmesh"))) << ContentDir.ToUtf8();
}

TEST(FAssetRegistryMaterials, PrototypeTintsThroughInstancesAndSkyIsUnlitTwoSided)
{
	UMaterial* Prototype = LoadObject<UMaterial>(nullptr, TEXT("/Game/Prototype/M_Prototype.M_Prototype"));
	UMaterial* Sky = LoadObject<UMaterial>(nullptr, TEXT("/Game/Prototype/M_Sky.M_Sky"));
	UMaterial* Fallback =
		LoadObject<UMaterial>(nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"));
	ASSERT_NE(Prototype, nullptr);
	ASSERT_NE(Sky, nullptr);
	ASSERT_NE(Fallback, nullptr);
	const FName Tint(TEXT("Tint"));
	// Reused as the output of each parameter query below, so a check on it must come right after
	// the query it belongs to.
	FLinearColor Value;
	ASSERT_TRUE(Prototype->GetVectorParameterValue(Tint, Value));
	EXPECT_EQ(Value, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(Prototype->GetShadingModel(), EMaterialShadingModel::DefaultLit);
	// Here the parameter merely has to exist on the fallback material; its colour is not compared.
	EXPECT_TRUE(Fallback->GetVectorParameterValue(Tint, Value));
	EXPECT_EQ(Sky->GetShadingModel(), EMaterialShadingModel::Unlit);
	EXPECT_TRUE(Sky->IsTwoSided());
	EXPECT_FALSE(Prototype->IsTwoSided());

	// A block's tint lives on its own instance and leaves the shared material white.
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Prototype, nullptr);
	// The instance is dereferenced below, so a null has to end the test here.
	ASSERT_NE(Instance, nullptr);
	const FLinearColor Fire(1.0f, 0.22f, 0.06f, 1.0f);
	Instance->SetVectorParameterValue(Tint, Fire);
	ASSERT_TRUE(Instance->GetVectorParameterValue(Tint, Value));
	EXPECT_EQ(Value, Fire);
	// Reads the parent again after the instance was changed. Value still holds Fire at this point,
	// so the comparison below depends on this query overwriting it.
	ASSERT_TRUE(Prototype->GetVectorParameterValue(Tint, Value));
	EXPECT_EQ(Value, FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
}

struct FSoundCase
{
	const char* Name;
	const TCHAR* Path;
	int32 SampleRate;
};

const FSoundCase Sounds[] = {
	{"PrototypeStep", TEXT("/Game/Prototype/S_Step.S_Step"), 44100},
	{"PrototypeLand", TEXT("/Game/Prototype/S_Land.S_Land"), 44100},
	{"PrototypeServo", TEXT("/Game/Prototype/S_Servo.S_Servo"), 44100},
	{"PrototypeShot", TEXT("/Game/Prototype/S_Shot.S_Shot"), 44100},
	{"PrototypeHeat", TEXT("/Game/Prototype/S_Heat.S_Heat"), 44100},
	{"PrototypeImpact", TEXT("/Game/Prototype/S_Impact.S_Impact"), 44100},
	{"PrototypeDash", TEXT("/Game/Prototype/S_Dash.S_Dash"), 44100},
	{"PrototypeMelee", TEXT("/Game/Prototype/S_Melee.S_Melee"), 44100},
	{"ConsolidationStep", TEXT("/Game/Consolidation/S_Step.S_Step"), 48000},
	{"ConsolidationLand", TEXT("/Game/Consolidation/S_Land.S_Land"), 48000},
	{"ConsolidationServo", TEXT("/Game/Consolidation/S_Servo.S_Servo"), 48000},
	{"ConsolidationShot", TEXT("/Game/Consolidation/S_Shot.S_Shot"), 48000},
	{"ConsolidationHeat", TEXT("/Game/Consolidation/S_Heat.S_Heat"), 48000},
	{"ConsolidationImpact", TEXT("/Game/Consolidation/S_Impact.S_Impact"), 48000},
	{"ConsolidationDash", TEXT("/Game/Consolidation/S_Dash.S_Dash"), 48000},
	{"ConsolidationMelee", TEXT("/Game/Consolidation/S_Melee.S_Melee"), 48000},
};

void PrintTo(const FSoundCase& Case, std::ostream* Out)
{
	PrintCase(Case, Out);
}

using FGeneratedSound = testing::TestWithParam<FSoundCase>;

TEST_P(FGeneratedSound, IsMonoUnderOneSecondWithHeadroomAndSilentEnds)
{
	// Largest positive 16-bit sample. The loudest sample must lie above a quarter of it, 32767 / 4
	// = 8191 in integer division, so peaks from 8192 to 26000 pass.
	constexpr int32 FullScale = 32767;
	constexpr int32 HeadroomPeak = 26000; // about -2 dBFS: several sounds can mix without clipping
	constexpr int32 SilentEdge = 64;      // the first and last samples: no click on start or stop
	const FSoundCase& Case = GetParam();
	USoundWave* Wave = LoadObject<USoundWave>(nullptr, Case.Path);
	ASSERT_NE(Wave, nullptr);
	EXPECT_EQ(Wave->GetNumChannels(), 1);
	EXPECT_EQ(Wave->GetSampleRate(), Case.SampleRate);
	EXPECT_GT(Wave->GetDuration(), 0.0f);
	EXPECT_LT(Wave->GetDuration(), 1.0f);
	const TArray<int16>& Samples = Wave->GetPCMData();
	// Guards the reads of the first and last sample below, which need at least one element.
	ASSERT_FALSE(Samples.IsEmpty());
	int32 Peak = 0;
	for (const int16 Sample : Samples)
	{
		// In int32 the magnitude of -32768 fits as 32768, and both arguments of std::max have the
		// same type.
		Peak = std::max(Peak, std::abs(static_cast<int32>(Sample)));
	}
	EXPECT_GT(Peak, FullScale / 4);
	EXPECT_LE(Peak, HeadroomPeak);
	EXPECT_LE(std::abs(static_cast<int32>(Samples[0])), SilentEdge);
	EXPECT_LE(std::abs(static_cast<int32>(Samples.Last())), SilentEdge);
}

INSTANTIATE_TEST_SUITE_P(Table, FGeneratedSound, testing::ValuesIn(Sounds), CaseName<FSoundCase>);

// Compares each unordered pair once: 16 rows make 16 * 15 / 2 = 120 pairs. Pairs across the two
// sets are included, so a sound copied from one set to the other is noticed.
TEST(FGeneratedSounds, EveryOneIsDistinct)
{
	for (int32 First = 0; First < static_cast<int32>(std::size(Sounds)); ++First)
	{
		for (int32 Second = First + 1; Second < static_cast<int32>(std::size(Sounds)); ++Second)
		{
			const USoundWave* A = LoadObject<USoundWave>(nullptr, Sounds[First].Path);
			const USoundWave* B = LoadObject<USoundWave>(nullptr, Sounds[Second].Path);
			ASSERT_NE(A, nullptr);
			ASSERT_NE(B, nullptr);
			// The sample counts are compared first, and && skips memcmp when they differ;
			// otherwise it would read past the end of the shorter buffer. Sample rate plays no
			// part, so identical samples at 44100 and 48000 Hz count as the same sound.
			const bool bSame = A->GetPCMData().Num() == B->GetPCMData().Num()
				&& std::memcmp(A->GetPCMData().GetData(), B->GetPCMData().GetData(),
					   sizeof(int16) * static_cast<size_t>(A->GetPCMData().Num()))
					== 0;
			EXPECT_FALSE(bSame) << Sounds[First].Name << " and " << Sounds[Second].Name;
		}
	}
}

// Holds the armour plate to what a cube part offers, so that one can stand in for the other, and
// to the triangle budget shared by a mech's parts.
TEST(FArmorMesh, FitsTheMechBudgetInOneSectionAndFillsTheCubesBox)
{
	const UStaticMesh* Armor = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Consolidation/SM_Armor.SM_Armor"));
	const UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, TEXT("/Engine/BasicShapes/Cube.Cube"));
	ASSERT_NE(Armor, nullptr);
	ASSERT_NE(Cube, nullptr);
	EXPECT_TRUE(Armor->GetName().Equals(TEXT("SM_Armor"), ESearchCase::IgnoreCase));
	EXPECT_GE(Armor->GetNumLODs(), 1);
	EXPECT_EQ(Armor->GetNumSections(0), 1);
	EXPECT_GT(Armor->GetNumTriangles(0), 0);
	// At 60 triangles the product is exactly 1500 and passes; 61 gives 1525 and fails. LOD 0 is
	// the one measured, being the most detailed.
	EXPECT_LE(Armor->GetNumTriangles(0) * ArmorPartsPerMech, MaxMechTriangles);
	// A later LOD may equal the one before it but not exceed it. With a single LOD the loop does
	// not run.
	for (int32 LODIndex = 1; LODIndex < Armor->GetNumLODs(); ++LODIndex)
	{
		EXPECT_LE(Armor->GetNumTriangles(LODIndex), Armor->GetNumTriangles(LODIndex - 1));
	}
	// A part swaps its cube for the plate without changing size or pivot.
	EXPECT_EQ(Armor->GetBounds(), Cube->GetBounds());
	EXPECT_NE(Armor->GetMaterial(0), nullptr);
	ExpectOutwardUnitNormals(Armor->GetRenderData().LODResources[0]);
}

struct FShapeCase
{
	const char* Name;
	const TCHAR* Path;
	// Expected corners of the bounding box, in centimetres. Both are spelled out per row because
	// the plane, unlike the solids, has Z equal to 0 at both ends.
	FVector Min;
	FVector Max;
};

const FShapeCase Shapes[] = {
	{"Cube", TEXT("/Engine/BasicShapes/Cube.Cube"), FVector(-50.0, -50.0, -50.0), FVector(50.0, 50.0, 50.0)},
	{"Sphere", TEXT("/Engine/BasicShapes/Sphere.Sphere"), FVector(-50.0, -50.0, -50.0), FVector(50.0, 50.0, 50.0)},
	{"Cylinder", TEXT("/Engine/BasicShapes/Cylinder.Cylinder"), FVector(-50.0, -50.0, -50.0),
		FVector(50.0, 50.0, 50.0)},
	{"Cone", TEXT("/Engine/BasicShapes/Cone.Cone"), FVector(-50.0, -50.0, -50.0), FVector(50.0, 50.0, 50.0)},
	{"Plane", TEXT("/Engine/BasicShapes/Plane.Plane"), FVector(-50.0, -50.0, 0.0), FVector(50.0, 50.0, 0.0)},
};

void PrintTo(const FShapeCase& Case, std::ostream* Out)
{
	PrintCase(Case, Out);
}

using FBasicShape = testing::TestWithParam<FShapeCase>;

// Checks the box corner by corner, then the triangles, then the material. The asserts come before
// the accesses that rely on them, since a failed EXPECT would let the test run on.
TEST_P(FBasicShape, IsCentredHundredUnitsAcrossWithOutwardNormalsAndTheShapeMaterial)
{
	constexpr double BoundsToleranceCm = 1e-6;
	const FShapeCase& Case = GetParam();
	const UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, Case.Path);
	ASSERT_NE(Mesh, nullptr);
	ASSERT_EQ(Mesh->GetNumLODs(), 1);
	EXPECT_EQ(Mesh->GetNumSections(0), 1);
	const FBox& Bounds = Mesh->GetBounds();
	// The plane's box has no thickness, so a box with Min.Z equal to Max.Z has to count as valid
	// here.
	ASSERT_TRUE(Bounds.IsValid());
	EXPECT_NEAR(Bounds.Min.X, Case.Min.X, BoundsToleranceCm);
	EXPECT_NEAR(Bounds.Min.Y, Case.Min.Y, BoundsToleranceCm);
	EXPECT_NEAR(Bounds.Min.Z, Case.Min.Z, BoundsToleranceCm);
	EXPECT_NEAR(Bounds.Max.X, Case.Max.X, BoundsToleranceCm);
	EXPECT_NEAR(Bounds.Max.Y, Case.Max.Y, BoundsToleranceCm);
	EXPECT_NEAR(Bounds.Max.Z, Case.Max.Z, BoundsToleranceCm);
	const FStaticMeshLODResources& Lod = Mesh->GetRenderData().LODResources[0];
	// With one section, its triangles must account for the whole index list: a section of 12
	// triangles needs 36 indices. Leftover indices would belong to no section.
	EXPECT_EQ(Lod.Sections[0].NumTriangles * 3, Lod.Indices.Num());
	ExpectOutwardUnitNormals(Lod);
	// Compares pointers. This works because loading the same path twice gives the same object, as
	// the game path test checks.
	EXPECT_EQ(Mesh->GetMaterial(0),
		LoadObject<UMaterialInterface>(nullptr, TEXT("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial")));
}

INSTANTIATE_TEST_SUITE_P(Table, FBasicShape, testing::ValuesIn(Shapes), CaseName<FShapeCase>);

// A fresh content folder per test, read instead of the build's while the test runs.
class FContentFolderTest : public testing::Test
{
protected:
	// A failed assertion here makes GoogleTest skip the test body, so no test goes on to write
	// files without a folder.
	void SetUp() override
	{
		const char* Root = std::getenv("TMPDIR");
		// An unset or empty TMPDIR falls back to /tmp. The six X characters must stay at the end,
		// because mkdtemp requires them there.
		std::string Template = std::string(Root != nullptr && *Root != '\0' ? Root : "/tmp") + "/kv-content-XXXXXX";
		// mkdtemp creates the directory and writes its final name over the X characters, so it
		// needs the string's writable buffer. Folder is therefore copied from Template after the
		// call.
		ASSERT_NE(mkdtemp(Template.data()), nullptr);
		Folder = Template;
		FAssetRegistry::Get().SetContentDirOverride(FString::FromUtf8(Folder));
	}

	void TearDown() override
	{
		// The override is dropped before the files are deleted, so the registry does not point at
		// a folder that is gone.
		FAssetRegistry::Get().SetContentDirOverride(FString());
		// Selects the overload of remove_all that reports through an error code, so a failed
		// clean-up does not throw out of TearDown.
		std::error_code Ignored;
		std::filesystem::remove_all(Folder, Ignored);
	}

	// RelativePath must not begin with a slash: joining an absolute path with operator/ discards
	// Folder and would write elsewhere.
	void WriteContentFile(const std::string& RelativePath, const std::string& Bytes) const
	{
		const std::filesystem::path Path = std::filesystem::path(Folder) / RelativePath;
		std::error_code Ignored;
		std::filesystem::create_directories(Path.parent_path(), Ignored);
		// Binary mode keeps the WAVE bytes free of newline translation. The stream closes when the
		// method returns, so a load right after the call sees the complete file.
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out << Bytes;
	}

	std::string Folder;
};

// Writes the lowest byte first whatever the host's byte order, as RIFF requires. 100000 is
// 0x000186A0 and becomes A0 86 01 00.
void AppendUInt32(std::string& Out, uint32_t Value)
{
	for (int Shift = 0; Shift < 32; Shift += 8)
	{
		Out.push_back(static_cast<char>((Value >> Shift) & 0xff));
	}
}

// Same byte order for two bytes: 16 becomes 10 00.
void AppendUInt16(std::string& Out, uint16_t Value)
{
	Out.push_back(static_cast<char>(Value & 0xff));
	Out.push_back(static_cast<char>(Value >> 8));
}

// The pieces of a hand-made WAVE file; a field left at its default gives a valid 16-bit mono file.
struct FWaveSpec
{
	// In the WAVE format 1 stands for integer PCM and 3, used by the FloatSamples row, for IEEE
	// floating point.
	uint16_t FormatTag = 1;
	uint16_t Channels = 1;
	uint32_t SampleRate = 22050;
	uint16_t Bits = 16;
	// The default of 200 bytes makes 100 mono frames of 2 bytes. The sizes used in these tests are
	// even, so MakeWave has no pad byte to add after the chunk.
	uint32_t DataBytes = 200;      // bytes present in the data chunk
	// Lets the header promise more than the file holds. As 0 means "same as DataBytes", an honest
	// empty chunk is made by setting DataBytes to 0.
	uint32_t ClaimedDataBytes = 0; // the data chunk's size field; 0 = DataBytes
	bool bFormatChunk = true;
	bool bDataChunk = true;
	// Priority below is written to the file when this is set and ignored otherwise.
	bool bPriorityChunk = false;
	float Priority = 1.0f;
};

// Builds the body first, because the RIFF header in front of it needs the body's length. The
// default spec gives 4 bytes for "WAVE", 24 for the format chunk and 208 for the data chunk: a
// size field of 236 and a file of 244 bytes.
std::string MakeWave(const FWaveSpec& Spec)
{
	std::string Body = "WAVE";
	if (Spec.bFormatChunk)
	{
		// Chunk names are four bytes long, so the trailing space belongs to the name.
		Body += "fmt ";
		// Length of the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16.
		AppendUInt32(Body, 16);
		AppendUInt16(Body, Spec.FormatTag);
		AppendUInt16(Body, Spec.Channels);
		AppendUInt32(Body, Spec.SampleRate);
		// Bytes per second, then bytes per frame. The defaults give 22050 * 1 * 16 / 8 = 44100 and
		// 2; two channels double both.
		AppendUInt32(Body, Spec.SampleRate * Spec.Channels * Spec.Bits / 8);
		AppendUInt16(Body, static_cast<uint16_t>(Spec.Channels * Spec.Bits / 8));
		AppendUInt16(Body, Spec.Bits);
	}
	if (Spec.bPriorityChunk)
	{
		Body += "kvpr";
		AppendUInt32(Body, 4);
		uint32_t Bits = 0;
		// Copies the float's bit pattern, so a NaN reaches the file as it is. 2.5f is 0x40200000
		// and is stored as 00 00 20 40.
		std::memcpy(&Bits, &Spec.Priority, sizeof(Bits));
		AppendUInt32(Body, Bits);
	}
	if (Spec.bDataChunk)
	{
		Body += "data";
		AppendUInt32(Body, Spec.ClaimedDataBytes != 0 ? Spec.ClaimedDataBytes : Spec.DataBytes);
		for (uint32_t Index = 0; Index < Spec.DataBytes; ++Index)
		{
			// A predictable pattern, 0, 7, 14, 21 and so on, cut to its low byte: index 37 gives
			// 259, stored as 3. The stereo test computes its expected sample from the factor 7, so
			// the two must change together.
			Body.push_back(static_cast<char>(Index * 7));
		}
	}
	std::string File = "RIFF";
	// Counts the bytes really present, "WAVE" included, and is not affected by ClaimedDataBytes.
	AppendUInt32(File, static_cast<uint32_t>(Body.size()));
	return File + Body;
}

// Lets a table row change a field or two inside an initialiser. The parameter is a plain function
// pointer, so the lambdas passed in cannot capture anything.
FWaveSpec WaveWith(void (*Change)(FWaveSpec&))
{
	FWaveSpec Spec;
	Change(Spec);
	return Spec;
}

// A one-triangle mesh with the given index list and sections.
std::string MakeMesh(const std::string& Indices, const std::string& Sections, const std::string& Version = "1")
{
	// The arguments are pasted in as raw JSON text, which is how a row can supply "-1" or an empty
	// section list. The fixed part has three vertices and one material, so valid indices are 0 to
	// 2 and the one valid slot is 0.
	return "{\"format\": \"KVStaticMesh\", \"version\": " + Version
		+ ", \"materials\": [\"/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial\"], \"lods\": [{"
		  "\"positions\": [0, 0, 0, 100, 0, 0, 0, 100, 0], \"normals\": [0, 0, 1, 0, 0, 1, 0, 0, 1], "
		  "\"indices\": ["
		+ Indices + "], \"sections\": [" + Sections + "]}]}";
}

// ShadingModel gets its quotes here, but Tint is inserted as raw JSON: a caller passes "[1, 1, 1]"
// for numbers and must bring its own quotes for text.
std::string MakeMaterial(const std::string& ShadingModel, const std::string& Tint)
{
	return "{\"format\": \"KVMaterial\", \"version\": 1, \"shadingModel\": \"" + ShadingModel
		+ "\", \"vectorParameters\": {\"Tint\": " + Tint + "}}";
}

struct FBrokenFileCase
{
	const char* Name;
	// Includes the dot, since it is joined directly to the asset name.
	const char* Extension;
	// A std::string and not a C string, because WAVE data contains zero bytes that would end a C
	// string early.
	std::string Bytes;
	const char* Reason; // a fragment of the warning
};

// Each row spoils one aspect of a file and names the words its warning must contain. Rewording a
// loader message therefore means updating Reason here.
const FBrokenFileCase BrokenFiles[] = {
	{"NotRiff", ".wav", "hello, world", "not a RIFF WAVE file"},
	{"DataChunkPastTheEnd", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.ClaimedDataBytes = 100000; })),
		"claims 100000 bytes"},
	{"EightBitSamples", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.Bits = 8; })), "16-bit PCM needed"},
	{"FloatSamples", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.FormatTag = 3; })), "16-bit PCM needed"},
	{"ThreeChannels", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.Channels = 3; })), "3 channels"},
	{"RateTooLow", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.SampleRate = 4000; })), "out of range"},
	{"NoDataChunk", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.bDataChunk = false; })), "missing"},
	{"NoFormatChunk", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.bFormatChunk = false; })), "missing"},
	{"EmptyData", ".wav", MakeWave(WaveWith([](FWaveSpec& S) { S.DataBytes = 0; })), "not whole frames"},
	{"HalfStereoFrame", ".wav",
		MakeWave(WaveWith(
			[](FWaveSpec& S)
			{
				// A 16-bit stereo frame takes 4 bytes, so 6 bytes hold one and a half frames. In
				// mono the same 6 bytes would be three whole frames, hence both fields change.
				S.Channels = 2;
				S.DataBytes = 6;
			})),
		"not whole frames"},
	{"PriorityNotANumber", ".wav",
		MakeWave(WaveWith(
			[](FWaveSpec& S)
			{
				S.bPriorityChunk = true;
				S.Priority = std::nanf("");
			})),
		"priority"},
	{"MeshNotJson", ".kvmesh", "{\"format\": ", "not a JSON object"},
	{"MeshOtherFormat", ".kvmesh", MakeMaterial("DefaultLit", "[1, 1, 1]"), "\"format\" is not \"KVStaticMesh\""},
	{"MeshNewerVersion", ".kvmesh",
		MakeMesh("0, 1, 2", "{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}", "2"),
		"\"version\" is not 1"},
	{"MeshIndexPastVertices", ".kvmesh",
		MakeMesh("0, 1, 3", "{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}"), "past its 3 vertices"},
	{"MeshNegativeIndex", ".kvmesh",
		MakeMesh("0, -1, 2", "{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}"), "unsigned"},
	{"MeshPartTriangle", ".kvmesh", MakeMesh("0, 1", "{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}"),
		"whole triangles"},
	{"MeshSectionPastIndices", ".kvmesh",
		MakeMesh("0, 1, 2", "{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 2}"), "does not fit"},
	{"MeshSectionOnMissingSlot", ".kvmesh",
		MakeMesh("0, 1, 2", "{\"materialIndex\": 1, \"firstIndex\": 0, \"numTriangles\": 1}"), "does not fit"},
	{"MeshWithoutSections", ".kvmesh", MakeMesh("0, 1, 2", ""), "0 sections"},
	{"MaterialUnknownShading", ".kvmat", MakeMaterial("Glossy", "[1, 1, 1]"), "unknown shading model"},
	{"MaterialShortColour", ".kvmat", MakeMaterial("Unlit", "[1, 2]"), "not 3 or 4 numbers"},
	{"MaterialColourText", ".kvmat", MakeMaterial("Unlit", "\"red\""), "not 3 or 4 numbers"},
};

void PrintTo(const FBrokenFileCase& Case, std::ostream* Out)
{
	PrintCase(Case, Out);
}

// Adds just the parameter interface, because FContentFolderTest already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class FBrokenContentFile : public FContentFolderTest, public testing::WithParamInterface<FBrokenFileCase>
{
};

// Writes the row's bytes to a file such as Broken/B_NotRiff.wav and loads it as
// /Game/Broken/B_NotRiff.B_NotRiff. The asset name includes the row's name, so a failure
// remembered for one row cannot answer for another.
TEST_P(FBrokenContentFile, IsRefusedWithOneWarningNamingTheReason)
{
	const FBrokenFileCase& Case = GetParam();
	const std::string AssetName = std::string("B_") + Case.Name;
	WriteContentFile("Broken/" + AssetName + Case.Extension, Case.Bytes);
	const FString Path = FString::FromUtf8("/Game/Broken/" + AssetName + "." + AssetName);
	FContentLogCapture Log;
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Path), nullptr);
	// The second attempt must fail quietly: a file that was refused is remembered like one that
	// does not exist.
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Path), nullptr);
	// An assert, because the checks below read the first warning.
	ASSERT_EQ(Log.Warnings.size(), 1u);
	EXPECT_NE(Log.Warnings[0].find("Failed to load"), std::string::npos) << Log.Warnings[0];
	EXPECT_NE(Log.Warnings[0].find(Case.Reason), std::string::npos) << Log.Warnings[0];
}

INSTANTIATE_TEST_SUITE_P(Table, FBrokenContentFile, testing::ValuesIn(BrokenFiles), CaseName<FBrokenFileCase>);

TEST_F(FContentFolderTest, StereoWaveKeepsItsFramesRateAndPriority)
{
	FWaveSpec Spec;
	Spec.Channels = 2;
	Spec.SampleRate = 22050;
	Spec.DataBytes = 4 * 2205; // 2205 stereo frames: 0.1 s
	Spec.bPriorityChunk = true;
	Spec.Priority = 2.5f;
	WriteContentFile("Custom/S_Stereo.wav", MakeWave(Spec));
	USoundWave* Wave = LoadObject<USoundWave>(nullptr, TEXT("/Game/Custom/S_Stereo.S_Stereo"));
	ASSERT_NE(Wave, nullptr);
	EXPECT_EQ(Wave->GetNumChannels(), 2);
	EXPECT_EQ(Wave->GetSampleRate(), 22050);
	EXPECT_EQ(Wave->GetNumFrames(), 2205);
	EXPECT_FLOAT_EQ(Wave->GetDuration(), 0.1f);
	EXPECT_FLOAT_EQ(Wave->Priority, 2.5f);
	// Samples are little-endian 16-bit words in file order.
	ASSERT_GE(Wave->GetPCMData().Num(), 2);
	// Bytes 2 and 3 are 14 and 21, so the sample is 14 + 21 * 256 = 5390. Read in the opposite
	// byte order it would be 3605. In the interleaved data this is the second channel of the first
	// frame.
	constexpr int16 SecondSample = static_cast<int16>((2 * 7) | ((3 * 7) << 8)); // bytes 2 and 3 of the data
	EXPECT_EQ(Wave->GetPCMData()[1], SecondSample);
}

TEST_F(FContentFolderTest, MeshWithTwoLodsKeepsEachLodsSectionsAndTriangles)
{
	// Two triangles over four vertices, one per section. firstIndex counts indices and not
	// triangles, so the second section starts at 3.
	const std::string Lod0 = "{\"positions\": [0, 0, 0, 100, 0, 0, 0, 100, 0, 100, 100, 0], "
							 "\"normals\": [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1], \"indices\": [0, 1, 2, 2, 1, 3], "
							 "\"sections\": [{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}, "
							 "{\"materialIndex\": 1, \"firstIndex\": 3, \"numTriangles\": 1}]}";
	const std::string Lod1 = "{\"positions\": [0, 0, 0, 100, 0, 0, 0, 100, 0], "
							 "\"normals\": [0, 0, 1, 0, 0, 1, 0, 0, 1], \"indices\": [0, 1, 2], "
							 "\"sections\": [{\"materialIndex\": 0, \"firstIndex\": 0, \"numTriangles\": 1}]}";
	// Slot 1 names a material for which no file is written, while the mesh data itself is valid.
	WriteContentFile("Custom/SM_Two.kvmesh",
		"{\"format\": \"KVStaticMesh\", \"version\": 1, \"materials\": "
		"[\"/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial\", \"/Game/Custom/M_Missing.M_Missing\"], "
		"\"lods\": ["
			+ Lod0 + ", " + Lod1 + "]}");
	FContentLogCapture Log;
	const UStaticMesh* Mesh = LoadObject<UStaticMesh>(nullptr, TEXT("/Game/Custom/SM_Two.SM_Two"));
	ASSERT_NE(Mesh, nullptr);
	EXPECT_EQ(Mesh->GetNumLODs(), 2);
	EXPECT_EQ(Mesh->GetNumSections(0), 2);
	EXPECT_EQ(Mesh->GetNumSections(1), 1);
	EXPECT_EQ(Mesh->GetNumTriangles(0), 2);
	EXPECT_EQ(Mesh->GetNumTriangles(1), 1);
	// LOD 2 is one past the end and -1 lies before the start; both queries must answer 0 instead
	// of reading outside the array.
	EXPECT_EQ(Mesh->GetNumTriangles(2), 0);
	EXPECT_EQ(Mesh->GetNumSections(-1), 0);
	EXPECT_EQ(Mesh->GetBounds(), FBox(FVector(0.0, 0.0, 0.0), FVector(100.0, 100.0, 0.0)));
	// A slot whose material is missing stays empty; the mesh still loads.
	EXPECT_NE(Mesh->GetMaterial(0), nullptr);
	EXPECT_EQ(Mesh->GetMaterial(1), nullptr);
	// The single warning belongs to the missing material; the mesh itself must load without
	// complaint.
	EXPECT_EQ(Log.Warnings.size(), 1u);
}

TEST_F(FContentFolderTest, MissRemembersTheAnswerUntilForgotten)
{
	const TCHAR* Path = TEXT("/Game/Late/S_Late.S_Late");
	FContentLogCapture Log;
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Path), nullptr);
	WriteContentFile("Late/S_Late.wav", MakeWave(FWaveSpec()));
	// The file exists by now, so a null here can come from the remembered miss alone. Content
	// added while the program runs stays invisible until ForgetMissingAssets is called.
	EXPECT_EQ(FAssetRegistry::Get().LoadAsset(Path), nullptr);
	FAssetRegistry::Get().ForgetMissingAssets();
	EXPECT_NE(FAssetRegistry::Get().LoadAsset(Path), nullptr);
}
} // namespace
