// KVDriver: the outside process driver of the game's check scenarios (docs/driver.md).

#include "DriverRun.h"

#include <string>
#include <vector>

int main(int ArgCount, char** ArgValues)
{
	const std::vector<std::string> Args(ArgValues + 1, ArgValues + ArgCount);
	return KVDriver::DriverMain(Args);
}
