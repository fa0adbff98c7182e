#ifndef _SCANNING_ADD_ON_H
#define _SCANNING_ADD_ON_H

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <MediaAddOn.h>

// An installed producer whose flavours are looked for again each time they
// are counted: a subclass says how it finds them (ScanFlavors, which offers
// each one found) and how it makes a node of one (MakeNodeFor). Each
// flavour is a physical video input with controls, told apart by its name
// and its source (a device node, a URL). Flavours are never removed, so
// that the records handed out stay valid and a flavour found again keeps
// its id; only those found by the last scan are offered.
class ScanningAddOn : public BMediaAddOn {
public:
	~ScanningAddOn() override;

	int32 CountFlavors() override;
	status_t GetFlavorAt(int32 index, const flavor_info** outInfo) override;
	BMediaNode* InstantiateNodeFor(
		const flavor_info* info, BMessage* config, status_t* outError) override;

protected:
	explicit ScanningAddOn(image_id image);

	// Offers, by OfferFlavor, every flavour there is now; runs under the
	// add-on's lock, one scan at a time.
	virtual void ScanFlavors() = 0;
	// A new node of the flavour, not yet registered; runs without the lock.
	virtual status_t MakeNodeFor(
		const flavor_info* flavor, const std::string& source, BMediaNode** outNode)
		= 0;

	void OfferFlavor(const std::string& name, const std::string& source);

private:
	struct Flavor {
		std::string source;
		std::string name;
		flavor_info info;
	};

	std::mutex fLock;
	std::deque<Flavor> fFlavors;
	// Each flavour by its source and name, so that a scan takes time in
	// proportion to what it finds.
	std::map<std::pair<std::string, std::string>, Flavor*> fIndex;
	std::vector<Flavor*> fPresent;
	media_format fOutputFormat;
};

#endif
