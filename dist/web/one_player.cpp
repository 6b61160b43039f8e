// The page plays CMF songs alone. AdPlug's player base asks for its song
// database, which lives beside the list of every player AdPlug has: this
// one, the same null pointer it starts as, keeps the other players (and
// their share of the download) out of the page.
#include <adplug/adplug.h>

CAdPlugDatabase* CAdPlug::database = nullptr;
