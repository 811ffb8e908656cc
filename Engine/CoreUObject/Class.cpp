/*
 * Holds the process-wide registry of reflection records and the steps that build them. A builder
 * creates a record, AddProperty appends its fields, and FinishStruct or FinishClass enters it in
 * the registry; until then lookups by name or path return nullptr. Fields sit in an ordered list
 * with a name-to-index map beside it, and the two must change together. A base class needs all its
 * fields before ForClass runs for a derived one, because the derived record starts from a copy of
 * them.
 */
#include "CoreUObject/Class.h"

#include "Core/Assert.h"
#include "Core/Logging.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/SaveGame.h"

#include <unordered_set>

namespace
{
// Every registered structure, class and script package. Allocated once and never freed: the records outlive
// every object and stay reachable at exit.
struct FReflectionRegistry
{
	TMap<FName, UScriptStruct*> StructsByName;
	TMap<FString, UClass*> ClassesByPath;
	TArray<UClass*> Classes;
	TSet<FString> ScriptPackages;

	static FReflectionRegistry& Get()
	{
		// Created on the first call, so it exists whichever registration happens to run first.
		static FReflectionRegistry* const Registry = new FReflectionRegistry();
		return *Registry;
	}
};

const UScriptStruct* GetStructOf(const FPropertyValueType& Type)
{
	return Type.Kind == EPropertyKind::Struct && Type.GetStruct != nullptr ? Type.GetStruct() : nullptr;
}

// Depth-first search through nested structures. Visited ends the recursion when a structure
// contains an array of its own type; false for a repeat is harmless to the overall answer, because
// the first visit reports whatever that structure holds.
bool ReachesObjectReference(const UStruct* Struct, std::unordered_set<const UStruct*>& Visited)
{
	if (!Visited.insert(Struct).second)
	{
		return false;
	}
	for (const FProperty& Property : Struct->GetProperties())
	{
		// An array is judged by its element type, so an array of structures is searched like a
		// single structure.
		const FPropertyValueType& Type = Property.GetKind() == EPropertyKind::Array ? Property.Inner : Property.Value;
		if (Type.Kind == EPropertyKind::Object)
		{
			return true;
		}
		const UScriptStruct* Nested = GetStructOf(Type);
		if (Nested != nullptr && ReachesObjectReference(Nested, Visited))
		{
			return true;
		}
	}
	return false;
}

// "UKVProfile" -> "KVProfile": the engine's one-letter class prefixes are not part of the registered name.
FString StripClassPrefix(const TCHAR* CppName)
{
	FString Name(CppName);
	// The length test keeps a name that is only "U" or "A" from becoming empty.
	if (Name.Len() > 1 && (Name[0] == u'U' || Name[0] == u'A'))
	{
		return Name.RightChop(1);
	}
	return Name;
}
} // namespace

const FProperty* UStruct::FindPropertyByName(FName PropertyName) const
{
	const int32 Index = FindPropertyIndex(PropertyName);
	return Index == INDEX_NONE ? nullptr : &Properties[Index];
}

int32 UStruct::FindPropertyIndex(FName PropertyName) const
{
	const int32* Found = IndexByName.Find(PropertyName);
	return Found != nullptr ? *Found : INDEX_NONE;
}

bool UStruct::HasObjectReferences() const
{
	// Worked out on the first call and then kept, so that call must come after the last
	// AddProperty; a field added later would not change the answer. Only this record caches its
	// result, since a nested answer may have been cut short by Visited.
	if (ObjectReferenceState < 0)
	{
		std::unordered_set<const UStruct*> Visited;
		ObjectReferenceState = ReachesObjectReference(this, Visited) ? 1 : 0;
	}
	return ObjectReferenceState == 1;
}

UScriptStruct* UScriptStruct::FindByName(FName StructName)
{
	UScriptStruct* const* Found = FReflectionRegistry::Get().StructsByName.Find(StructName);
	return Found != nullptr ? *Found : nullptr;
}

UClass::UClass(FName InName, UClass* InSuperClass, const FString& InPackagePath, FFactory InFactory)
	: UStruct(InName)
	, SuperClass(InSuperClass)
	, PackagePath(InPackagePath)
	, PathName(InPackagePath + TEXT(".") + InName.ToString())
	, Factory(InFactory)
{
}

bool UClass::IsChildOf(const UClass* Other) const
{
	if (Other == nullptr)
	{
		return false;
	}
	// Starts at this class itself, so a class counts as a child of itself.
	for (const UClass* Class = this; Class != nullptr; Class = Class->SuperClass)
	{
		if (Class == Other)
		{
			return true;
		}
	}
	return false;
}

UClass* UClass::FindByPath(const FString& ClassPath)
{
	// The engine's own classes are always findable, even before anything else touched the object system.
	RegisterClasses<UObject, UPackage, USaveGame>();
	UClass* const* Found = FReflectionRegistry::Get().ClassesByPath.Find(ClassPath);
	return Found != nullptr ? *Found : nullptr;
}

TArray<UClass*> UClass::GetAllClasses()
{
	return FReflectionRegistry::Get().Classes;
}

FStructBuilder FStructBuilder::BeginStruct(const TCHAR* RegisteredName, int32 SizeBytes, int32 AlignmentBytes,
	const UScriptStruct::FOps& Ops)
{
	check(RegisteredName != nullptr && RegisteredName[0] != 0);
	return FStructBuilder(new UScriptStruct(FName(RegisteredName), SizeBytes, AlignmentBytes, Ops));
}

FStructBuilder FStructBuilder::ForClass(const TCHAR* PackagePath, const TCHAR* CppName, UClass* SuperClass,
	UClass::FFactory Factory)
{
	check(PackagePath != nullptr && PackagePath[0] == u'/');
	UClass* const Class = new UClass(FName(StripClassPrefix(CppName)), SuperClass, FString(PackagePath), Factory);
	if (SuperClass != nullptr)
	{
		// Inherited fields come first and keep their indices, so an index into the base's list
		// names the same field here. Fields added to the base after this copy do not appear.
		Class->Properties = SuperClass->Properties;
		Class->IndexByName = SuperClass->IndexByName;
	}
	return FStructBuilder(Class);
}

void FStructBuilder::AddProperty(FProperty& Property, const TCHAR* FieldName, size_t OffsetBytes, bool bSaveGame)
{
	Property.Name = FName(FieldName);
	Property.OffsetBytes = static_cast<int32>(OffsetBytes);
	const bool bIsReference = Property.GetKind() == EPropertyKind::Object
		|| (Property.GetKind() == EPropertyKind::Array && Property.Inner.Kind == EPropertyKind::Object);
	// An object reference, or an array of them, loses the save flag even when the registration
	// asked for it.
	Property.bSaveGame = bSaveGame && !bIsReference;
	// Two fields of one name would make the saved list ambiguous; that is a registration bug.
	check(!Target->IndexByName.Contains(Property.Name));
	// Num is read before the field is appended, so it is the new field's index: after three
	// inherited fields, the first own field gets 3. Swapping these two lines would shift every
	// index by one.
	Target->IndexByName.Add(Property.Name, Target->Properties.Num());
	Target->Properties.Add(Property);
}

UScriptStruct* FStructBuilder::FinishStruct()
{
	// The cast is unchecked: Target must have come from BeginStruct, as FinishClass needs one from
	// ForClass.
	UScriptStruct* const Struct = static_cast<UScriptStruct*>(Target);
	FReflectionRegistry& Registry = FReflectionRegistry::Get();
	if (Registry.StructsByName.Contains(Struct->GetFName()))
	{
		UE_LOG(LogCore, Error, TEXT("Two structures are registered as '%s'"), *Struct->GetName());
		check(false);
	}
	Registry.StructsByName.Add(Struct->GetFName(), Struct);
	return Struct;
}

UClass* FStructBuilder::FinishClass()
{
	UClass* const Class = static_cast<UClass*>(Target);
	FReflectionRegistry& Registry = FReflectionRegistry::Get();
	if (Registry.ClassesByPath.Contains(Class->GetPathName()))
	{
		UE_LOG(LogCore, Error, TEXT("Two classes are registered as '%s'"), *Class->GetPathName());
		check(false);
	}
	Registry.ClassesByPath.Add(Class->GetPathName(), Class);
	Registry.Classes.Add(Class);
	// Registering a class also registers its package; several classes of one package leave a
	// single entry in the set.
	Registry.ScriptPackages.Add(Class->GetPackagePath());
	return Class;
}

void RegisterScriptPackage(const FString& PackagePath)
{
	FReflectionRegistry::Get().ScriptPackages.Add(PackagePath);
}

bool IsScriptPackageRegistered(const FString& PackagePath)
{
	return FReflectionRegistry::Get().ScriptPackages.Contains(PackagePath);
}
