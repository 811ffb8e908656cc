#pragma once

// Fingerprints of profiles and objects: the standard CRC-32 (zlib, from 0) of an object's own full serialisation
// (UObject::Serialize, for a profile UKVProfile::Serialize) written to a persistent memory writer through the
// engine's proxy that writes names and object references as text. The profile variant works on a duplicate whose
// save counters are zeroed, so saving an otherwise unchanged profile keeps its fingerprint.

#include "Core/CoreTypes.h"
#include "Core/String.h"

class UKVProfile;
class UObject;

// CRC-32 of Object's full serialisation; 0 for a null object. The object is only read (its name cache aside).
uint32 ObjectCrc(UObject* Object);

// CRC-32 of the full serialisation of a duplicate of Profile made inside Outer (nullptr: the transient package)
// with Sequence, CriticalEpoch and MaxObservedUtc set to 0; Profile itself is not changed. 0 for a null profile.
// The duplicate is left to the garbage collector.
uint32 ProfileFingerprintCrc(const UKVProfile* Profile, UObject* Outer);

// ProfileFingerprintCrc as eight upper-case hexadecimal digits ("%08X").
FString ProfileFingerprint(const UKVProfile* Profile, UObject* Outer);
