#ifndef _PARAMETER_WEB_H
#define _PARAMETER_WEB_H

#include <string>
#include <vector>

#include <Flattenable.h>
#include <MediaDefs.h>
#include <TypeConstants.h>

// The controls a node offers, as a tree: a web holds groups, a group holds
// parameters and further groups. The web owns every group and parameter in
// it; Make...() hands out pointers that stay valid as long as the web.
//
// A web travels from its node to whoever shows it as flattened data (type
// B_MEDIA_PARAMETER_WEB_TYPE, in host byte order); Unflatten() checks every
// count and index and refuses data that does not hold together.

// What a parameter controls, for a theme to choose its control.
extern const char* const B_GENERIC;
extern const char* const B_MASTER_GAIN;
extern const char* const B_GAIN;
extern const char* const B_BALANCE;
extern const char* const B_FREQUENCY;
extern const char* const B_LEVEL;
extern const char* const B_SHUTTLE_SPEED;
extern const char* const B_CROSSFADE;
extern const char* const B_EQUALIZATION;
extern const char* const B_COMPRESSION;
extern const char* const B_QUALITY;
extern const char* const B_BITRATE;
extern const char* const B_GOP_SIZE;
extern const char* const B_MUTE;
extern const char* const B_ENABLE;
// A momentary action (a camera's reset, a file's restart): a discrete
// parameter that is pressed by setting it to its last item's value (1 when
// it has none), as often as the user presses it.
extern const char* const B_BUTTON;
extern const char* const B_INPUT_MUX;
extern const char* const B_OUTPUT_MUX;
extern const char* const B_TUNER_CHANNEL;
extern const char* const B_TRACK;
extern const char* const B_RECSTATE;
extern const char* const B_SHUTTLE_MODE;
extern const char* const B_RESOLUTION;
extern const char* const B_COLOR_SPACE;
extern const char* const B_FRAME_RATE;
extern const char* const B_VIDEO_FORMAT;
extern const char* const B_BRIGHTNESS;
extern const char* const B_CONTRAST;
extern const char* const B_SATURATION;
extern const char* const B_HUE;
extern const char* const B_SHARPNESS;
extern const char* const B_WEB_PHYSICAL_INPUT;
extern const char* const B_WEB_PHYSICAL_OUTPUT;
extern const char* const B_WEB_ADC_CONVERTER;
extern const char* const B_WEB_DAC_CONVERTER;
extern const char* const B_WEB_LOGICAL_INPUT;
extern const char* const B_WEB_LOGICAL_OUTPUT;
extern const char* const B_WEB_LOGICAL_BUS;
extern const char* const B_WEB_BUFFER_INPUT;
extern const char* const B_WEB_BUFFER_OUTPUT;
extern const char* const B_SIMPLE_TRANSPORT;

// Flags of parameters and groups.
enum { B_HIDDEN_PARAMETER = 0x1, B_ADVANCED_PARAMETER = 0x2 };

class BContinuousParameter;
class BDiscreteParameter;
class BNullParameter;
class BParameter;
class BParameterGroup;


class BParameterWeb : public BFlattenable {
public:
	BParameterWeb();
	~BParameterWeb() override;

	// The node whose controls these are.
	media_node Node();
	void SetNode(const media_node& node);

	BParameterGroup* MakeGroup(const char* name);
	// The top-level groups.
	int32 CountGroups();
	BParameterGroup* GroupAt(int32 index);
	// Every parameter of every group, in the order they were made.
	int32 CountParameters();
	BParameter* ParameterAt(int32 index);

	bool IsFixedSize() const override;
	type_code TypeCode() const override;
	ssize_t FlattenedSize() const override;
	status_t Flatten(void* buffer, ssize_t size) const override;
	bool AllowsTypeCode(type_code code) const override;
	// Replaces the whole web; on failure the web is left empty.
	status_t Unflatten(type_code code, const void* buffer, ssize_t size) override;

	BParameterWeb(const BParameterWeb&) = delete;
	BParameterWeb& operator=(const BParameterWeb&) = delete;

private:
	friend class BParameterGroup;

	void _MakeEmpty();
	void _Write(class ParameterWebWriter& writer) const;
	status_t _Read(class ParameterWebReader& reader);

	media_node fNode;
	std::vector<BParameterGroup*> fGroups;
	// Not owned: the groups own their parameters.
	std::vector<BParameter*> fParameters;
};


class BParameterGroup {
public:
	BParameterWeb* Web() const;
	// Null for a top-level group.
	BParameterGroup* Parent() const;
	const char* Name() const;

	void SetFlags(uint32 flags);
	uint32 Flags() const;

	BNullParameter* MakeNullParameter(
		int32 id, media_type type, const char* name, const char* kind);
	BContinuousParameter* MakeContinuousParameter(int32 id, media_type type, const char* name,
		const char* kind, const char* unit, float minimum, float maximum, float step);
	BDiscreteParameter* MakeDiscreteParameter(
		int32 id, media_type type, const char* name, const char* kind);
	BParameterGroup* MakeGroup(const char* name);

	int32 CountParameters();
	BParameter* ParameterAt(int32 index);
	int32 CountGroups();
	BParameterGroup* GroupAt(int32 index);

	BParameterGroup(const BParameterGroup&) = delete;
	BParameterGroup& operator=(const BParameterGroup&) = delete;

private:
	friend class BParameterWeb;

	BParameterGroup(BParameterWeb* web, BParameterGroup* parent, const char* name);
	~BParameterGroup();

	bool _Adopt(BParameter* parameter);

	BParameterWeb* fWeb;
	BParameterGroup* fParent;
	std::string fName;
	uint32 fFlags;
	std::vector<BParameter*> fParameters;
	std::vector<BParameterGroup*> fGroups;
};


class BParameter {
public:
	enum media_parameter_type {
		B_NULL_PARAMETER,
		B_DISCRETE_PARAMETER,
		B_CONTINUOUS_PARAMETER,
		B_TEXT_PARAMETER
	};

	media_parameter_type Type() const;
	BParameterWeb* Web() const;
	BParameterGroup* Group() const;
	const char* Name() const;
	const char* Kind() const;
	const char* Unit() const;
	int32 ID() const;

	void SetFlags(uint32 flags);
	uint32 Flags() const;

	// The type of one channel's value: B_FLOAT_TYPE for a continuous
	// parameter, B_INT32_TYPE for a discrete one, 0 for a null parameter.
	virtual type_code ValueType() = 0;

	// Ask the web's node for the value, or set it. *ioSize (size) must hold
	// one value per channel. B_NO_INIT while no media roster serves them.
	status_t GetValue(void* buffer, size_t* ioSize, bigtime_t* _when);
	status_t SetValue(const void* buffer, size_t size, bigtime_t when);

	int32 CountChannels();
	// 1 to 32 channels.
	void SetChannelCount(int32 count);
	media_type MediaType();
	void SetMediaType(media_type type);

	// Links between parameters of one web, for a theme to draw the signal
	// path: AddInput() links both ways.
	int32 CountInputs();
	BParameter* InputAt(int32 index);
	void AddInput(BParameter* input);
	int32 CountOutputs();
	BParameter* OutputAt(int32 index);
	void AddOutput(BParameter* output);

	BParameter(const BParameter&) = delete;
	BParameter& operator=(const BParameter&) = delete;

protected:
	BParameter(int32 id, media_type mediaType, media_parameter_type type, BParameterWeb* web,
		const char* name, const char* kind, const char* unit);
	virtual ~BParameter();

private:
	friend class BParameterGroup;
	friend class BParameterWeb;

	int32 fID;
	media_parameter_type fType;
	BParameterWeb* fWeb;
	BParameterGroup* fGroup;
	std::string fName;
	std::string fKind;
	std::string fUnit;
	uint32 fFlags;
	media_type fMediaType;
	int32 fChannels;
	std::vector<BParameter*> fInputs;
	std::vector<BParameter*> fOutputs;
};


class BContinuousParameter : public BParameter {
public:
	enum response { B_UNKNOWN = 0, B_LINEAR, B_POLYNOMIAL, B_EXPONENTIAL, B_LOGARITHMIC };

	type_code ValueType() override;

	float MinValue();
	float MaxValue();
	float ValueStep();

	// How the control's position maps to the value: value = factor *
	// f(position) + offset.
	void SetResponse(int response, float factor, float offset);
	void GetResponse(int* response, float* factor, float* offset);

private:
	friend class BParameterGroup;
	friend class BParameterWeb;

	BContinuousParameter(int32 id, media_type mediaType, BParameterWeb* web, const char* name,
		const char* kind, const char* unit, float minimum, float maximum, float step);
	~BContinuousParameter() override;

	float fMinimum;
	float fMaximum;
	float fStep;
	int fResponse;
	float fFactor;
	float fOffset;
};


class BDiscreteParameter : public BParameter {
public:
	type_code ValueType() override;

	int32 CountItems();
	// Null and 0 for an index out of range.
	const char* ItemNameAt(int32 index);
	int32 ItemValueAt(int32 index);
	status_t AddItem(int32 value, const char* name);
	void MakeEmpty();

private:
	friend class BParameterGroup;
	friend class BParameterWeb;

	struct Item {
		int32 value;
		std::string name;
	};

	BDiscreteParameter(
		int32 id, media_type mediaType, BParameterWeb* web, const char* name, const char* kind);
	~BDiscreteParameter() override;

	std::vector<Item> fItems;
};


class BNullParameter : public BParameter {
public:
	type_code ValueType() override;

private:
	friend class BParameterGroup;
	friend class BParameterWeb;

	BNullParameter(
		int32 id, media_type mediaType, BParameterWeb* web, const char* name, const char* kind);
	~BNullParameter() override;
};

#endif
