/*
 * Builds and stores a tree of groups and media controls, and turns the whole tree into a flat byte
 * stream and back. Groups own their parameters and subgroups, while the web keeps a second list of
 * the same parameters in the order they were made, which does not own them and gives each its
 * index in the stream. Parameters enter both lists together when a group makes them. Flattening
 * runs one write routine twice, once to count and once to store, and unflattening rebuilds the
 * tree through the same Make calls that callers use. Values are not kept here: reading or setting
 * one goes to an installed hook with the web's node and the parameter's id.
 */
#include <ParameterWeb.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string.h>

#include "ParameterWebPrivate.h"


const char* const B_GENERIC = "";
const char* const B_MASTER_GAIN = "MASTER_GAIN";
const char* const B_GAIN = "GAIN";
const char* const B_BALANCE = "BALANCE";
const char* const B_FREQUENCY = "FREQUENCY";
const char* const B_LEVEL = "LEVEL";
const char* const B_SHUTTLE_SPEED = "SHUTTLE_SPEED";
const char* const B_CROSSFADE = "CROSSFADE";
const char* const B_EQUALIZATION = "EQUALIZATION";
const char* const B_COMPRESSION = "COMPRESSION";
const char* const B_QUALITY = "QUALITY";
const char* const B_BITRATE = "BITRATE";
const char* const B_GOP_SIZE = "GOP_SIZE";
const char* const B_MUTE = "MUTE";
const char* const B_ENABLE = "ENABLE";
const char* const B_BUTTON = "BUTTON";
const char* const B_INPUT_MUX = "INPUT_MUX";
const char* const B_OUTPUT_MUX = "OUTPUT_MUX";
const char* const B_TUNER_CHANNEL = "TUNER_CHANNEL";
const char* const B_TRACK = "TRACK";
const char* const B_RECSTATE = "RECSTATE";
const char* const B_SHUTTLE_MODE = "SHUTTLE_MODE";
const char* const B_RESOLUTION = "RESOLUTION";
const char* const B_COLOR_SPACE = "COLOR_SPACE";
const char* const B_FRAME_RATE = "FRAME_RATE";
const char* const B_VIDEO_FORMAT = "VIDEO_FORMAT";
const char* const B_BRIGHTNESS = "BRIGHTNESS";
const char* const B_CONTRAST = "CONTRAST";
const char* const B_SATURATION = "SATURATION";
const char* const B_HUE = "HUE";
const char* const B_SHARPNESS = "SHARPNESS";
const char* const B_WEB_PHYSICAL_INPUT = "WEB_PHYSICAL_INPUT";
const char* const B_WEB_PHYSICAL_OUTPUT = "WEB_PHYSICAL_OUTPUT";
const char* const B_WEB_ADC_CONVERTER = "WEB_ADC_CONVERTER";
const char* const B_WEB_DAC_CONVERTER = "WEB_DAC_CONVERTER";
const char* const B_WEB_LOGICAL_INPUT = "WEB_LOGICAL_INPUT";
const char* const B_WEB_LOGICAL_OUTPUT = "WEB_LOGICAL_OUTPUT";
const char* const B_WEB_LOGICAL_BUS = "WEB_LOGICAL_BUS";
const char* const B_WEB_BUFFER_INPUT = "WEB_BUFFER_INPUT";
const char* const B_WEB_BUFFER_OUTPUT = "WEB_BUFFER_OUTPUT";
const char* const B_SIMPLE_TRANSPORT = "SIMPLE_TRANSPORT";


namespace {

// Numbers are stored in the byte order of the machine, so data from a machine of the other order
// already fails the comparison with this one.
const uint32 kWebMagic = 'PWeb';
const uint32 kWebVersion = 1;
// Both SetChannelCount() and _Read() hold to this limit, so what one web writes another accepts.
const int32 kMaxChannels = 32;
// Names, kinds and units are short; a longer string is not a web's.
const uint32 kMaxStringLength = 4096;
// The least each record takes in flattened form, to refuse counts that
// the data cannot hold before anything is allocated for them.
const size_t kMinGroupSize = 12;
// A null parameter with empty strings takes 36 bytes in its record and 8 more for its two link
// counts, so this bound never turns away valid data.
const size_t kMinParameterSize = 40;

// Null until SetParameterValueHooks() is called; until then GetValue() and SetValue() answer
// B_NO_INIT.
std::atomic<BPrivate::parameter_get_hook> gGetHook(nullptr);
std::atomic<BPrivate::parameter_set_hook> gSetHook(nullptr);


// Building a std::string from a null pointer is undefined, so every optional text argument passes
// through here.
std::string
StringOrEmpty(const char* text)
{
	return text != nullptr ? std::string(text) : std::string();
}


// A group and the index of its parent in a depth-first list of all groups.
struct GroupEntry {
	BParameterGroup* group;
	// -1 for a group that sits directly in the web.
	int32 parent;
};


// Lists a group before its children, so a parent's index is always lower than its child's, which
// _Read() insists on. With A holding B, followed by C, the list is A with -1, B with 0 and C with
// -1.
void
ListGroups(BParameterGroup* group, int32 parent, std::vector<GroupEntry>& list)
{
	// Taken before the push, this is the position the group is about to get, and its children name
	// it as their parent.
	int32 index = static_cast<int32>(list.size());
	list.push_back(GroupEntry { group, parent });
	for (int32 i = 0; i < group->CountGroups(); i++)
		ListGroups(group->GroupAt(i), index, list);
}


// A list's element at index, or null outside it.
template <typename Element>
Element*
ElementAt(const std::vector<Element*>& list, int32 index)
{
	if (index < 0 || size_t(index) >= list.size())
		return nullptr;
	return list[index];
}


// Makes room for one more element, so that the next push_back cannot
// fail; false when there is no memory for it.
template <typename Element>
bool
ReserveOneMore(std::vector<Element*>& list)
{
	// The callers are about to allocate an object with nothrow new; growing the list first means
	// that object cannot be lost to a push_back that throws.
	try {
		list.reserve(list.size() + 1);
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

} // namespace


namespace BPrivate {

// The two stores are separate, which is enough because GetValue() loads only the first hook and
// SetValue() only the second.
void
SetParameterValueHooks(parameter_get_hook get, parameter_set_hook set)
{
	gGetHook = get;
	gSetHook = set;
}

} // namespace BPrivate


// Writes the flattened form, or only counts its size when it has no buffer.
class ParameterWebWriter {
public:
	// With a null buffer the capacity is ignored and nothing can overflow; Position() then tells
	// the size needed.
	ParameterWebWriter(void* buffer, size_t capacity)
		: fBuffer(static_cast<uint8*>(buffer)),
		  fCapacity(capacity),
		  fPosition(0),
		  fOverflow(false)
	{
	}

	size_t Position() const { return fPosition; }
	bool Overflowed() const { return fOverflow; }

	// A piece that does not fit is left out whole and the position stays where it was. With a
	// capacity of 10 and 8 bytes written, 4 more would reach 12 and are refused. The overflow flag
	// is never reset, so checking it once at the end is enough.
	void Put(const void* data, size_t size)
	{
		if (fBuffer != nullptr) {
			if (fPosition + size > fCapacity) {
				fOverflow = true;
				return;
			}
			memcpy(fBuffer + fPosition, data, size);
		}
		fPosition += size;
	}

	// Stores the value's raw bytes, so the type of the argument decides the width in the stream.
	// Callers cast enums and sizes to int32 to keep that width fixed.
	template <typename T> void Put(T value) { Put(&value, sizeof(value)); }

	void PutString(const std::string& text)
	{
		// GetString() refuses anything longer than the limit, so a longer text is cut here to keep
		// the stream readable. The cut is the same when only counting.
		uint32 length = static_cast<uint32>(std::min<size_t>(text.size(), kMaxStringLength));
		Put(length);
		Put(text.data(), length);
	}

private:
	uint8* fBuffer;
	size_t fCapacity;
	size_t fPosition;
	bool fOverflow;
};


// Reads the flattened form; every read is checked against what is left.
class ParameterWebReader {
public:
	// The data is not copied and must stay in place while the reader is used.
	ParameterWebReader(const void* data, size_t size)
		: fData(static_cast<const uint8*>(data)),
		  fSize(size),
		  fPosition(0)
	{
	}

	// The position never passes the size, so the subtraction cannot wrap around.
	size_t Remaining() const { return fSize - fPosition; }

	template <typename T> bool Get(T* value)
	{
		if (Remaining() < sizeof(T))
			return false;
		// Strings of any length come before numbers, so a number may lie at an unaligned address;
		// memcpy reads it from there.
		memcpy(value, fData + fPosition, sizeof(T));
		fPosition += sizeof(T);
		return true;
	}

	bool GetString(std::string* text)
	{
		uint32 length;
		// The length is checked against both limits before assign() allocates for it.
		if (!Get(&length) || length > kMaxStringLength || length > Remaining())
			return false;
		text->assign(reinterpret_cast<const char*>(fData + fPosition), length);
		fPosition += length;
		// A name with a NUL inside would read differently as a C string.
		return text->find('\0') == std::string::npos;
	}

	// A count of records of at least minimumSize bytes each that the rest
	// of the data can hold.
	bool GetCount(int32* count, size_t minimumSize)
	{
		// Dividing what is left avoids a product that could overflow. With 100 bytes left and
		// records of at least 12, a count of 8 passes and 9 does not.
		return Get(count) && *count >= 0 && size_t(*count) <= Remaining() / minimumSize;
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fPosition;
};


// #pragma mark - BParameterWeb


BParameterWeb::BParameterWeb()
{
}


BParameterWeb::~BParameterWeb()
{
	_MakeEmpty();
}


media_node
BParameterWeb::Node()
{
	return fNode;
}


void
BParameterWeb::SetNode(const media_node& node)
{
	fNode = node;
}


// Makes a top-level group, one without a parent. The web owns it and deletes it; null means there
// was no memory.
BParameterGroup*
BParameterWeb::MakeGroup(const char* name)
{
	if (!ReserveOneMore(fGroups))
		return nullptr;
	BParameterGroup* group = new (std::nothrow) BParameterGroup(this, nullptr, name);
	if (group != nullptr)
		fGroups.push_back(group);
	return group;
}


int32
BParameterWeb::CountGroups()
{
	return static_cast<int32>(fGroups.size());
}


BParameterGroup*
BParameterWeb::GroupAt(int32 index)
{
	return ElementAt(fGroups, index);
}


// Counts the parameters of all groups at any depth, not only those of top-level groups.
int32
BParameterWeb::CountParameters()
{
	return static_cast<int32>(fParameters.size());
}


BParameter*
BParameterWeb::ParameterAt(int32 index)
{
	return ElementAt(fParameters, index);
}


bool
BParameterWeb::IsFixedSize() const
{
	return false;
}


type_code
BParameterWeb::TypeCode() const
{
	return B_MEDIA_PARAMETER_WEB_TYPE;
}


// Runs the real write routine without a buffer, so the size cannot drift from what Flatten()
// stores.
ssize_t
BParameterWeb::FlattenedSize() const
{
	ParameterWebWriter writer(nullptr, 0);
	_Write(writer);
	return static_cast<ssize_t>(writer.Position());
}


// A buffer smaller than FlattenedSize() gives B_NO_MEMORY, and what it then holds is incomplete.
status_t
BParameterWeb::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	ParameterWebWriter writer(buffer, static_cast<size_t>(size));
	_Write(writer);
	return writer.Overflowed() ? B_NO_MEMORY : B_OK;
}


bool
BParameterWeb::AllowsTypeCode(type_code code) const
{
	return code == B_MEDIA_PARAMETER_WEB_TYPE;
}


// Replaces the whole contents. The old groups and parameters are deleted before anything is
// checked, so even a wrong type code empties the web, and pointers obtained earlier must not be
// used again.
status_t
BParameterWeb::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	_MakeEmpty();
	if (!AllowsTypeCode(code))
		return B_BAD_TYPE;
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;

	ParameterWebReader reader(buffer, static_cast<size_t>(size));
	status_t status;
	// The strings and lists built while reading report a lack of memory by throwing; callers
	// expect a status instead.
	try {
		status = _Read(reader);
	} catch (const std::bad_alloc&) {
		status = B_NO_MEMORY;
	}
	// Bytes left over mean the data is not exactly one web, and it is refused as a whole.
	if (status == B_OK && reader.Remaining() != 0)
		status = B_BAD_DATA;
	// _Read() returns in the middle on an error, so whatever it had built by then is thrown away
	// here.
	if (status != B_OK)
		_MakeEmpty();
	return status;
}


// Deleting the top-level groups deletes every subgroup and parameter below them. The web's own
// parameter list then holds only dead pointers, which is why it is cleared and not deleted from.
void
BParameterWeb::_MakeEmpty()
{
	for (BParameterGroup* group : fGroups)
		delete group;
	fGroups.clear();
	fParameters.clear();
	fNode = media_node();
}


// The order is header, groups, parameters, then links. _Read() takes the fields in exactly this
// order and width, so a change to one needs the same change in the other.
void
BParameterWeb::_Write(ParameterWebWriter& writer) const
{
	writer.Put(kWebMagic);
	writer.Put(kWebVersion);
	writer.Put(fNode.node);
	writer.Put(fNode.port);
	writer.Put(fNode.kind);

	std::vector<GroupEntry> groups;
	for (BParameterGroup* group : fGroups)
		ListGroups(group, -1, groups);
	writer.Put(static_cast<int32>(groups.size()));
	for (const GroupEntry& entry : groups) {
		writer.Put(entry.parent);
		writer.PutString(entry.group->fName);
		writer.Put(entry.group->fFlags);
	}

	// Turns a group pointer into its index in the list above. A group that is not there gives -1,
	// which _Read() refuses for a parameter.
	auto groupIndex = [&groups](BParameterGroup* group) {
		for (size_t i = 0; i < groups.size(); i++) {
			if (groups[i].group == group)
				return static_cast<int32>(i);
		}
		return int32(-1);
	};
	// A parameter that is not in the web gives the list's size, an index _Read() refuses.
	// AddInput() keeps links within one web, so that does not arise from links made there.
	auto parameterIndex = [this](BParameter* parameter) {
		auto found = std::find(fParameters.begin(), fParameters.end(), parameter);
		return static_cast<int32>(found - fParameters.begin());
	};

	// Parameters in the order they were made, each naming its group, so
	// that both the web's order and each group's survive.
	writer.Put(static_cast<int32>(fParameters.size()));
	for (BParameter* parameter : fParameters) {
		writer.Put(groupIndex(parameter->fGroup));
		writer.Put(static_cast<int32>(parameter->fType));
		writer.Put(parameter->fID);
		writer.PutString(parameter->fName);
		writer.PutString(parameter->fKind);
		writer.PutString(parameter->fUnit);
		writer.Put(parameter->fFlags);
		writer.Put(static_cast<int32>(parameter->fMediaType));
		writer.Put(parameter->fChannels);
		// Only these two types carry extra fields; a null parameter's record ends with its channel
		// count.
		if (parameter->fType == BParameter::B_CONTINUOUS_PARAMETER) {
			BContinuousParameter* continuous = static_cast<BContinuousParameter*>(parameter);
			writer.Put(continuous->fMinimum);
			writer.Put(continuous->fMaximum);
			writer.Put(continuous->fStep);
			writer.Put(static_cast<int32>(continuous->fResponse));
			writer.Put(continuous->fFactor);
			writer.Put(continuous->fOffset);
		} else if (parameter->fType == BParameter::B_DISCRETE_PARAMETER) {
			BDiscreteParameter* discrete = static_cast<BDiscreteParameter*>(parameter);
			writer.Put(static_cast<int32>(discrete->fItems.size()));
			for (const BDiscreteParameter::Item& item : discrete->fItems) {
				writer.Put(item.value);
				writer.PutString(item.name);
			}
		}
	}
	// Links come after all parameters because one may point to a parameter made later. Each link
	// is written from both ends, which preserves the order of the input list on one side and of
	// the output list on the other.
	for (BParameter* parameter : fParameters) {
		writer.Put(static_cast<int32>(parameter->fInputs.size()));
		for (BParameter* input : parameter->fInputs)
			writer.Put(parameterIndex(input));
		writer.Put(static_cast<int32>(parameter->fOutputs.size()));
		for (BParameter* output : parameter->fOutputs)
			writer.Put(parameterIndex(output));
	}
}


// Expects an empty web, since the links at the end index the web's own parameter list by position
// in the stream. On an error it leaves a partly built web for Unflatten() to clear.
status_t
BParameterWeb::_Read(ParameterWebReader& reader)
{
	uint32 magic;
	uint32 version;
	media_node node;
	if (!reader.Get(&magic) || magic != kWebMagic || !reader.Get(&version) || version != kWebVersion
		|| !reader.Get(&node.node) || !reader.Get(&node.port) || !reader.Get(&node.kind)) {
		return B_BAD_DATA;
	}
	fNode = node;

	int32 groupCount;
	if (!reader.GetCount(&groupCount, kMinGroupSize))
		return B_BAD_DATA;
	std::vector<BParameterGroup*> groups;
	groups.reserve(groupCount);
	for (int32 i = 0; i < groupCount; i++) {
		int32 parent;
		std::string name;
		uint32 flags;
		// A parent must come earlier in the list, so the first group can only have -1 and no group
		// can end up inside itself.
		if (!reader.Get(&parent) || parent < -1 || parent >= i || !reader.GetString(&name)
			|| !reader.Get(&flags)) {
			return B_BAD_DATA;
		}
		BParameterGroup* group
			= parent < 0 ? MakeGroup(name.c_str()) : groups[parent]->MakeGroup(name.c_str());
		if (group == nullptr)
			return B_NO_MEMORY;
		group->fFlags = flags;
		groups.push_back(group);
	}

	int32 parameterCount;
	if (!reader.GetCount(&parameterCount, kMinParameterSize))
		return B_BAD_DATA;
	for (int32 i = 0; i < parameterCount; i++) {
		int32 groupIndex;
		int32 type;
		int32 id;
		std::string name;
		std::string kind;
		std::string unit;
		uint32 flags;
		int32 mediaType;
		int32 channels;
		// A parameter must name an existing group, so data without groups cannot hold parameters.
		// A channel count outside 1 to 32 is refused here, where SetChannelCount() would clamp it.
		if (!reader.Get(&groupIndex) || groupIndex < 0 || groupIndex >= groupCount
			|| !reader.Get(&type) || !reader.Get(&id) || !reader.GetString(&name)
			|| !reader.GetString(&kind) || !reader.GetString(&unit) || !reader.Get(&flags)
			|| !reader.Get(&mediaType) || !reader.Get(&channels) || channels < 1
			|| channels > kMaxChannels) {
			return B_BAD_DATA;
		}
		BParameterGroup* group = groups[groupIndex];
		media_type media = static_cast<media_type>(mediaType);
		BParameter* parameter = nullptr;
		if (type == BParameter::B_CONTINUOUS_PARAMETER) {
			float minimum;
			float maximum;
			float step;
			int32 response;
			float factor;
			float offset;
			if (!reader.Get(&minimum) || !reader.Get(&maximum) || !reader.Get(&step)
				|| !reader.Get(&response) || !reader.Get(&factor) || !reader.Get(&offset)) {
				return B_BAD_DATA;
			}
			// From this call on the group owns the parameter, so the early returns below need not
			// delete it.
			BContinuousParameter* continuous = group->MakeContinuousParameter(
				id, media, name.c_str(), kind.c_str(), unit.c_str(), minimum, maximum, step);
			if (continuous == nullptr)
				return B_NO_MEMORY;
			continuous->SetResponse(response, factor, offset);
			parameter = continuous;
		} else if (type == BParameter::B_DISCRETE_PARAMETER) {
			BDiscreteParameter* discrete
				= group->MakeDiscreteParameter(id, media, name.c_str(), kind.c_str());
			if (discrete == nullptr)
				return B_NO_MEMORY;
			int32 itemCount;
			// An item takes at least 8 bytes: 4 for its value and 4 for the length of its name.
			if (!reader.GetCount(&itemCount, 8))
				return B_BAD_DATA;
			for (int32 item = 0; item < itemCount; item++) {
				int32 value;
				std::string itemName;
				if (!reader.Get(&value) || !reader.GetString(&itemName))
					return B_BAD_DATA;
				if (discrete->AddItem(value, itemName.c_str()) != B_OK)
					return B_NO_MEMORY;
			}
			parameter = discrete;
		} else if (type == BParameter::B_NULL_PARAMETER) {
			parameter = group->MakeNullParameter(id, media, name.c_str(), kind.c_str());
			if (parameter == nullptr)
				return B_NO_MEMORY;
		} else {
			return B_BAD_DATA;
		}
		// Only the continuous type takes a unit when made, so the unit is set here for all types
		// alike.
		parameter->fUnit = unit;
		parameter->fFlags = flags;
		parameter->fChannels = channels;
	}

	// The list now holds exactly the parameters of this stream in their written order, so a link's
	// index can be used on it directly.
	for (BParameter* parameter : fParameters) {
		for (std::vector<BParameter*>* links : { &parameter->fInputs, &parameter->fOutputs }) {
			int32 count;
			if (!reader.GetCount(&count, sizeof(int32)))
				return B_BAD_DATA;
			for (int32 i = 0; i < count; i++) {
				int32 index;
				if (!reader.Get(&index) || index < 0 || index >= parameterCount)
					return B_BAD_DATA;
				// The link is added to this one list only. AddInput() would add the other end too,
				// and since the stream names both ends, each link would then appear twice.
				links->push_back(fParameters[index]);
			}
		}
	}
	return B_OK;
}


// #pragma mark - BParameterGroup


BParameterGroup::BParameterGroup(BParameterWeb* web, BParameterGroup* parent, const char* name)
	: fWeb(web),
	  fParent(parent),
	  fName(StringOrEmpty(name)),
	  fFlags(0)
{
}


// Deletes everything below this group but leaves the web's parameter list alone; _MakeEmpty()
// clears that afterwards.
BParameterGroup::~BParameterGroup()
{
	for (BParameter* parameter : fParameters)
		delete parameter;
	for (BParameterGroup* group : fGroups)
		delete group;
}


BParameterWeb*
BParameterGroup::Web() const
{
	return fWeb;
}


BParameterGroup*
BParameterGroup::Parent() const
{
	return fParent;
}


// The text belongs to the group, so the pointer must not be used after the web is emptied or
// unflattened.
const char*
BParameterGroup::Name() const
{
	return fName.c_str();
}


void
BParameterGroup::SetFlags(uint32 flags)
{
	fFlags = flags;
}


uint32
BParameterGroup::Flags() const
{
	return fFlags;
}


BNullParameter*
BParameterGroup::MakeNullParameter(int32 id, media_type type, const char* name, const char* kind)
{
	BNullParameter* parameter = new (std::nothrow) BNullParameter(id, type, fWeb, name, kind);
	// _Adopt() accepts null and deletes a parameter it cannot store, so there is nothing to free
	// on failure.
	return _Adopt(parameter) ? parameter : nullptr;
}


BContinuousParameter*
BParameterGroup::MakeContinuousParameter(int32 id, media_type type, const char* name,
	const char* kind, const char* unit, float minimum, float maximum, float step)
{
	BContinuousParameter* parameter = new (std::nothrow)
		BContinuousParameter(id, type, fWeb, name, kind, unit, minimum, maximum, step);
	return _Adopt(parameter) ? parameter : nullptr;
}


// The new parameter has no items and an empty unit; the caller adds the choices with AddItem().
BDiscreteParameter*
BParameterGroup::MakeDiscreteParameter(
	int32 id, media_type type, const char* name, const char* kind)
{
	BDiscreteParameter* parameter
		= new (std::nothrow) BDiscreteParameter(id, type, fWeb, name, kind);
	return _Adopt(parameter) ? parameter : nullptr;
}


// The subgroup is owned by this group and is not in the web's own group list, so it is reached
// only through its parent.
BParameterGroup*
BParameterGroup::MakeGroup(const char* name)
{
	if (!ReserveOneMore(fGroups))
		return nullptr;
	BParameterGroup* group = new (std::nothrow) BParameterGroup(fWeb, this, name);
	if (group != nullptr)
		fGroups.push_back(group);
	return group;
}


int32
BParameterGroup::CountParameters()
{
	return static_cast<int32>(fParameters.size());
}


BParameter*
BParameterGroup::ParameterAt(int32 index)
{
	return ElementAt(fParameters, index);
}


int32
BParameterGroup::CountGroups()
{
	return static_cast<int32>(fGroups.size());
}


BParameterGroup*
BParameterGroup::GroupAt(int32 index)
{
	return ElementAt(fGroups, index);
}


// Takes ownership in either case: on success the parameter is in the group's and the web's list,
// and on failure it is deleted and the caller must not touch it.
bool
BParameterGroup::_Adopt(BParameter* parameter)
{
	if (parameter == nullptr)
		return false;
	// Both lists grow first, so that a failed allocation leaves neither
	// holding the parameter.
	parameter->fGroup = this;
	if (!ReserveOneMore(fParameters) || !ReserveOneMore(fWeb->fParameters)) {
		delete parameter;
		return false;
	}
	fParameters.push_back(parameter);
	fWeb->fParameters.push_back(parameter);
	return true;
}


// #pragma mark - BParameter


BParameter::BParameter(int32 id, media_type mediaType, media_parameter_type type,
	BParameterWeb* web, const char* name, const char* kind, const char* unit)
	: fID(id),
	  fType(type),
	  fWeb(web),
	  fGroup(nullptr),
	  fName(StringOrEmpty(name)),
	  fKind(StringOrEmpty(kind)),
	  fUnit(StringOrEmpty(unit)),
	  fFlags(0),
	  fMediaType(mediaType),
	  fChannels(1)
{
}


// Linked parameters are not told, so they keep pointers to this one; parameters are meant to go
// together with their web.
BParameter::~BParameter()
{
}


BParameter::media_parameter_type
BParameter::Type() const
{
	return fType;
}


BParameterWeb*
BParameter::Web() const
{
	return fWeb;
}


BParameterGroup*
BParameter::Group() const
{
	return fGroup;
}


const char*
BParameter::Name() const
{
	return fName.c_str();
}


const char*
BParameter::Kind() const
{
	return fKind.c_str();
}


const char*
BParameter::Unit() const
{
	return fUnit.c_str();
}


int32
BParameter::ID() const
{
	return fID;
}


void
BParameter::SetFlags(uint32 flags)
{
	fFlags = flags;
}


uint32
BParameter::Flags() const
{
	return fFlags;
}


// Asks the node for the current value. Null parameters have no value type and give B_BAD_VALUE.
status_t
BParameter::GetValue(void* buffer, size_t* ioSize, bigtime_t* _when)
{
	if (buffer == nullptr || ioSize == nullptr || ValueType() == 0)
		return B_BAD_VALUE;
	// Both value types take 4 bytes, and there must be room for every channel: two channels need 8
	// bytes, so a size of 4 gives B_NO_MEMORY.
	if (*ioSize < size_t(fChannels) * 4)
		return B_NO_MEMORY;
	// Loaded once, so that the hook tested for null is the same one that is called, even if
	// another thread replaces it in between.
	BPrivate::parameter_get_hook hook = gGetHook;
	if (hook == nullptr || fWeb == nullptr)
		return B_NO_INIT;
	return hook(fWeb->Node(), fID, buffer, ioSize, _when);
}


status_t
BParameter::SetValue(const void* buffer, size_t size, bigtime_t when)
{
	// Unlike GetValue(), this accepts fewer channels than the parameter has: with two channels,
	// any size from 4 to 8 bytes passes.
	if (buffer == nullptr || ValueType() == 0 || size < 4 || size > size_t(fChannels) * 4)
		return B_BAD_VALUE;
	BPrivate::parameter_set_hook hook = gSetHook;
	if (hook == nullptr || fWeb == nullptr)
		return B_NO_INIT;
	return hook(fWeb->Node(), fID, buffer, size, when);
}


int32
BParameter::CountChannels()
{
	return fChannels;
}


// Clamps without reporting it: 0 becomes 1 and 40 becomes 32. At least one channel keeps the size
// checks in GetValue() and SetValue() meaningful.
void
BParameter::SetChannelCount(int32 count)
{
	fChannels = std::clamp(count, int32(1), kMaxChannels);
}


media_type
BParameter::MediaType()
{
	return fMediaType;
}


void
BParameter::SetMediaType(media_type type)
{
	fMediaType = type;
}


int32
BParameter::CountInputs()
{
	return static_cast<int32>(fInputs.size());
}


BParameter*
BParameter::InputAt(int32 index)
{
	return ElementAt(fInputs, index);
}


// Records the link at both ends, here as an input and there as an output. Null, the parameter
// itself and parameters of another web are ignored silently. Repeated links are not filtered out,
// so adding the same input twice lists it twice.
void
BParameter::AddInput(BParameter* input)
{
	// Links stay inside one web, where the web's lifetime covers both ends.
	if (input == nullptr || input == this || input->fWeb != fWeb)
		return;
	try {
		fInputs.push_back(input);
		input->fOutputs.push_back(this);
	} catch (const std::bad_alloc&) {
	}
}


int32
BParameter::CountOutputs()
{
	return static_cast<int32>(fOutputs.size());
}


BParameter*
BParameter::OutputAt(int32 index)
{
	return ElementAt(fOutputs, index);
}


// Hands over to AddInput() with the roles swapped, so the same checks apply and both ends are
// filled. Calling both methods for one pair would record the link twice.
void
BParameter::AddOutput(BParameter* output)
{
	if (output != nullptr)
		output->AddInput(this);
}


// #pragma mark - BContinuousParameter


BContinuousParameter::BContinuousParameter(int32 id, media_type mediaType, BParameterWeb* web,
	const char* name, const char* kind, const char* unit, float minimum, float maximum, float step)
	: BParameter(id, mediaType, B_CONTINUOUS_PARAMETER, web, name, kind, unit),
	  fMinimum(minimum),
	  fMaximum(maximum),
	  fStep(step),
	  fResponse(B_LINEAR),
	  fFactor(1.0f),
	  fOffset(0.0f)
{
}


BContinuousParameter::~BContinuousParameter()
{
}


type_code
BContinuousParameter::ValueType()
{
	return B_FLOAT_TYPE;
}


float
BContinuousParameter::MinValue()
{
	return fMinimum;
}


float
BContinuousParameter::MaxValue()
{
	return fMaximum;
}


float
BContinuousParameter::ValueStep()
{
	return fStep;
}


// The response is only stored and flattened; GetValue() and SetValue() pass values on without
// applying it.
void
BContinuousParameter::SetResponse(int response, float factor, float offset)
{
	fResponse = response;
	fFactor = factor;
	fOffset = offset;
}


// Null pointers are skipped, so a caller can ask for just the parts it wants.
void
BContinuousParameter::GetResponse(int* response, float* factor, float* offset)
{
	if (response != nullptr)
		*response = fResponse;
	if (factor != nullptr)
		*factor = fFactor;
	if (offset != nullptr)
		*offset = fOffset;
}


// #pragma mark - BDiscreteParameter


BDiscreteParameter::BDiscreteParameter(
	int32 id, media_type mediaType, BParameterWeb* web, const char* name, const char* kind)
	: BParameter(id, mediaType, B_DISCRETE_PARAMETER, web, name, kind, nullptr)
{
}


BDiscreteParameter::~BDiscreteParameter()
{
}


type_code
BDiscreteParameter::ValueType()
{
	return B_INT32_TYPE;
}


int32
BDiscreteParameter::CountItems()
{
	return static_cast<int32>(fItems.size());
}


// Null outside the list. Adding an item may move the others, so the pointer is good only until the
// items change.
const char*
BDiscreteParameter::ItemNameAt(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index].name.c_str();
}


// Gives 0 outside the list, which may also be a real item's value; check the index against
// CountItems() to tell them apart.
int32
BDiscreteParameter::ItemValueAt(int32 index)
{
	if (index < 0 || index >= CountItems())
		return 0;
	return fItems[index].value;
}


// Items keep the order in which they were added. Equal values or names are not merged, and a null
// name is stored as an empty one.
status_t
BDiscreteParameter::AddItem(int32 value, const char* name)
{
	try {
		fItems.push_back(Item { value, StringOrEmpty(name) });
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}


void
BDiscreteParameter::MakeEmpty()
{
	fItems.clear();
}


// #pragma mark - BNullParameter


BNullParameter::BNullParameter(
	int32 id, media_type mediaType, BParameterWeb* web, const char* name, const char* kind)
	: BParameter(id, mediaType, B_NULL_PARAMETER, web, name, kind, nullptr)
{
}


BNullParameter::~BNullParameter()
{
}


// Zero marks a parameter without a value, which makes GetValue() and SetValue() refuse it before
// any hook is called.
type_code
BNullParameter::ValueType()
{
	return 0;
}
