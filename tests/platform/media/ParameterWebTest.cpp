/*
 * Checks that a parameter web keeps its structure, survives flattening, refuses damaged data and
 * passes values through installed hooks. The tests share BuildWeb, which makes one fixed web, and
 * Describe, which turns a web into text so that two webs at different addresses can be compared.
 * Flatten supplies the bytes that are read back, cut short or altered. Node id, parameter ids and
 * creation order from BuildWeb are repeated as literals in the tests, so a change there has to be
 * carried through.
 */
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ParameterWeb.h>

#include "ParameterWebPrivate.h"

namespace {

// A web as a video producer offers it: picture controls, a pattern choice
// and a switch, in nested groups, with a link between two of them.
void
BuildWeb(BParameterWeb& web)
{
	// The id 12 comes back in the value test, where the hooks must be handed this node.
	media_node node;
	node.node = 12;
	node.port = 34;
	node.kind = B_BUFFER_PRODUCER | B_CONTROLLABLE;
	web.SetNode(node);

	BParameterGroup* picture = web.MakeGroup("Picture");
	BParameterGroup* levels = picture->MakeGroup("Levels");
	// Creation order fixes the web's indices: ParameterAt(0) is brightness, ParameterAt(2) the
	// pattern and ParameterAt(4) the label. The tests look them up that way.
	BContinuousParameter* brightness = levels->MakeContinuousParameter(
		1, B_MEDIA_RAW_VIDEO, "Brightness", B_BRIGHTNESS, "%", -100, 100, 1);
	levels->MakeContinuousParameter(2, B_MEDIA_RAW_VIDEO, "Contrast", B_CONTRAST, "%", 0, 200, 1)
		->SetResponse(BContinuousParameter::B_EXPONENTIAL, 2, 0.5f);
	BDiscreteParameter* pattern
		= picture->MakeDiscreteParameter(3, B_MEDIA_RAW_VIDEO, "Pattern", B_INPUT_MUX);
	pattern->AddItem(0, "Colour bars");
	pattern->AddItem(1, "Grid");
	// The value 7 sits at index 2, so mixing up an item's index with its value shows.
	pattern->AddItem(7, "Ramps");
	BParameterGroup* extras = web.MakeGroup("Extras");
	BDiscreteParameter* counter
		= extras->MakeDiscreteParameter(4, B_MEDIA_RAW_VIDEO, "Frame counter", B_ENABLE);
	counter->SetFlags(B_ADVANCED_PARAMETER);
	BNullParameter* label = extras->MakeNullParameter(5, B_MEDIA_NO_TYPE, "Source", B_GENERIC);
	label->SetChannelCount(2);
	extras->SetFlags(B_HIDDEN_PARAMETER);
	// One call links both ends: the label becomes an input of brightness, and brightness an output
	// of the label.
	brightness->AddInput(label);
}


// Writes a group's own parameters first, then its subgroups one level deeper. Pointers are left
// out of the text, since they differ between equal webs; the links back to group, web and parent
// are checked here by expectations instead. A caller therefore gets those checks on any web it
// describes.
void
Describe(BParameterGroup* group, std::ostringstream& out, int depth)
{
	out << std::string(depth, ' ') << "group '" << group->Name() << "' " << group->Flags() << "\n";
	for (int32 i = 0; i < group->CountParameters(); i++) {
		BParameter* parameter = group->ParameterAt(i);
		out << std::string(depth + 1, ' ') << parameter->Type() << " " << parameter->ID() << " '"
			<< parameter->Name() << "' '" << parameter->Kind() << "' '" << parameter->Unit() << "' "
			<< parameter->Flags() << " " << parameter->MediaType() << " "
			<< parameter->CountChannels() << " " << parameter->ValueType();
		// The type tag decides the cast, so the range and response are read only from a parameter
		// that says it is continuous.
		if (parameter->Type() == BParameter::B_CONTINUOUS_PARAMETER) {
			BContinuousParameter* continuous = static_cast<BContinuousParameter*>(parameter);
			int response;
			float factor;
			float offset;
			continuous->GetResponse(&response, &factor, &offset);
			out << " [" << continuous->MinValue() << " " << continuous->MaxValue() << " "
				<< continuous->ValueStep() << " " << response << " " << factor << " " << offset
				<< "]";
		}
		if (parameter->Type() == BParameter::B_DISCRETE_PARAMETER) {
			BDiscreteParameter* discrete = static_cast<BDiscreteParameter*>(parameter);
			for (int32 item = 0; item < discrete->CountItems(); item++)
				out << " {" << discrete->ItemValueAt(item) << " " << discrete->ItemNameAt(item)
					<< "}";
		}
		// Links are written as ids, "<" for an input and ">" for an output. Brightness ends in "
		// <5" and the label in " >1".
		for (int32 k = 0; k < parameter->CountInputs(); k++)
			out << " <" << parameter->InputAt(k)->ID();
		for (int32 k = 0; k < parameter->CountOutputs(); k++)
			out << " >" << parameter->OutputAt(k)->ID();
		EXPECT_EQ(group, parameter->Group());
		EXPECT_EQ(group->Web(), parameter->Web());
		out << "\n";
	}
	for (int32 i = 0; i < group->CountGroups(); i++) {
		EXPECT_EQ(group, group->GroupAt(i)->Parent());
		Describe(group->GroupAt(i), out, depth + 1);
	}
}


std::string
Describe(BParameterWeb& web)
{
	std::ostringstream out;
	media_node node = web.Node();
	out << "node " << node.node << " " << node.port << " " << node.kind << "\n";
	for (int32 i = 0; i < web.CountGroups(); i++)
		Describe(web.GroupAt(i), out, 0);
	// The groups above are listed in tree order, which for BuildWeb gives the ids 3 1 2 4 5. This
	// last line adds the web's own order, 1 2 3 4 5, which the tree alone would not show.
	out << "order";
	for (int32 i = 0; i < web.CountParameters(); i++)
		out << " " << web.ParameterAt(i)->ID();
	return out.str();
}


std::vector<uint8>
Flatten(const BParameterWeb& web)
{
	std::vector<uint8> data(web.FlattenedSize());
	EXPECT_EQ(B_OK, web.Flatten(data.data(), data.size()));
	return data;
}

} // namespace


TEST(ParameterWebTest, BuildsATreeOfGroupsAndParameters)
{
	BParameterWeb web;
	BuildWeb(web);
	EXPECT_EQ(2, web.CountGroups());
	EXPECT_EQ(5, web.CountParameters());
	// An index past the end or below zero yields null, not an error.
	EXPECT_EQ(nullptr, web.GroupAt(2));
	EXPECT_EQ(nullptr, web.ParameterAt(-1));

	BParameterGroup* picture = web.GroupAt(0);
	EXPECT_STREQ("Picture", picture->Name());
	EXPECT_EQ(1, picture->CountParameters());
	EXPECT_EQ(1, picture->CountGroups());
	EXPECT_EQ(&web, picture->Web());
	EXPECT_EQ(nullptr, picture->Parent());
	// The web lists parameters in the order they were made, across groups.
	EXPECT_EQ(1, web.ParameterAt(0)->ID());
	// The pattern is the first parameter of its group but the third one made.
	EXPECT_EQ(3, web.ParameterAt(2)->ID());

	BDiscreteParameter* pattern = static_cast<BDiscreteParameter*>(picture->ParameterAt(0));
	EXPECT_EQ(BParameter::B_DISCRETE_PARAMETER, pattern->Type());
	EXPECT_EQ(B_INT32_TYPE, pattern->ValueType());
	EXPECT_STREQ(B_INPUT_MUX, pattern->Kind());
	EXPECT_EQ(3, pattern->CountItems());
	EXPECT_STREQ("Ramps", pattern->ItemNameAt(2));
	EXPECT_EQ(7, pattern->ItemValueAt(2));
	EXPECT_EQ(nullptr, pattern->ItemNameAt(3));

	BContinuousParameter* brightness
		= static_cast<BContinuousParameter*>(picture->GroupAt(0)->ParameterAt(0));
	EXPECT_EQ(B_FLOAT_TYPE, brightness->ValueType());
	EXPECT_EQ(-100, brightness->MinValue());
	EXPECT_STREQ("%", brightness->Unit());
	EXPECT_EQ(picture->GroupAt(0), brightness->Group());
	ASSERT_EQ(1, brightness->CountInputs());
	EXPECT_EQ(5, brightness->InputAt(0)->ID());
	EXPECT_EQ(brightness, brightness->InputAt(0)->OutputAt(0));

	// Parameters of another web are not linked.
	BParameterWeb other;
	BParameter* stranger = other.MakeGroup("x")->MakeNullParameter(9, B_MEDIA_NO_TYPE, "", "");
	// The call reports nothing, so the unchanged input count is the only sign that the link was
	// refused.
	brightness->AddInput(stranger);
	EXPECT_EQ(1, brightness->CountInputs());
}


TEST(ParameterWebTest, FlattenedWebsComeBackTheSame)
{
	BParameterWeb web;
	BuildWeb(web);
	EXPECT_EQ(B_MEDIA_PARAMETER_WEB_TYPE, web.TypeCode());
	EXPECT_FALSE(web.IsFixedSize());
	EXPECT_TRUE(web.AllowsTypeCode(B_MEDIA_PARAMETER_WEB_TYPE));
	std::vector<uint8> data = Flatten(web);

	BParameterWeb copy;
	ASSERT_EQ(B_OK, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, data.data(), data.size()));
	EXPECT_EQ(Describe(web), Describe(copy));
	// Flattening the copy must give the same bytes, which also covers anything Describe leaves
	// out.
	EXPECT_EQ(data, Flatten(copy));

	// Unflattening replaces what was there.
	ASSERT_EQ(B_OK, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, data.data(), data.size()));
	// Still 5 and not 10: the second read did not add to the first.
	EXPECT_EQ(5, copy.CountParameters());

	BParameterWeb empty;
	std::vector<uint8> emptyData = Flatten(empty);
	ASSERT_EQ(B_OK, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, emptyData.data(), emptyData.size()));
	EXPECT_EQ(0, copy.CountGroups());

	// A buffer one byte too small is refused.
	EXPECT_EQ(B_NO_MEMORY, web.Flatten(data.data(), data.size() - 1));
}


TEST(ParameterWebTest, RefusesDataThatDoesNotHoldTogether)
{
	BParameterWeb web;
	BuildWeb(web);
	std::vector<uint8> data = Flatten(web);

	BParameterWeb copy;
	EXPECT_EQ(B_BAD_TYPE, copy.Unflatten(B_RAW_TYPE, data.data(), data.size()));

	// Every cut short is refused and leaves the web empty.
	for (size_t size = 0; size < data.size(); size++) {
		// The web is filled again each round, because the previous refusal emptied it. Without
		// this the zero counts below would prove nothing.
		BuildWeb(copy);
		ASSERT_EQ(B_BAD_DATA, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, data.data(), size))
			<< "size " << size;
		ASSERT_EQ(0, copy.CountGroups());
		ASSERT_EQ(0, copy.CountParameters());
	}
	std::vector<uint8> longer = data;
	// The length must match exactly: one spare byte at the end is refused as well.
	longer.push_back(0);
	EXPECT_EQ(B_BAD_DATA, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, longer.data(), longer.size()));

	// A count no data could hold is refused before anything is made for it.
	std::vector<uint8> huge = data;
	int32 count = 0x7fffffff;
	// The offset 20 depends on the flattened layout, so a change to what precedes this count has
	// to move it too.
	memcpy(huge.data() + 20, &count, sizeof(count));
	EXPECT_EQ(B_BAD_DATA, copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, huge.data(), huge.size()));

	// Damaged bytes anywhere: refused or read, never out of bounds.
	const uint32 kSeed = 1977;
	// A fixed seed makes a failing round repeatable.
	std::mt19937 random(kSeed);
	for (int32 round = 0; round < 3000; round++) {
		std::vector<uint8> damaged = data;
		// Gives 1, 2, 3, 4 and then 1 again. Positions may repeat and a new byte may equal the old
		// one, so a round can also leave the data as it was.
		int32 flips = 1 + round % 4;
		for (int32 i = 0; i < flips; i++)
			damaged[random() % damaged.size()] = static_cast<uint8>(random());
		status_t status
			= copy.Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, damaged.data(), damaged.size());
		ASSERT_TRUE(status == B_OK || status == B_BAD_DATA) << "seed " << kSeed;
		// Walking an accepted web touches its names, items and links, so a bad one would show
		// here. The text itself is not needed.
		if (status == B_OK)
			Describe(copy);
	}
}


TEST(ParameterWebTest, ValuesGoThroughTheInstalledCalls)
{
	BParameterWeb web;
	BuildWeb(web);
	BParameter* brightness = web.ParameterAt(0);
	BParameter* label = web.ParameterAt(4);
	float value = 0.5f;
	size_t size = sizeof(value);
	bigtime_t when = 0;
	// Without hooks a value can be neither read nor written. The null parameter is refused with
	// B_BAD_VALUE instead, hooks or not.
	EXPECT_EQ(B_NO_INIT, brightness->GetValue(&value, &size, &when));
	EXPECT_EQ(B_NO_INIT, brightness->SetValue(&value, sizeof(value), 0));
	EXPECT_EQ(B_BAD_VALUE, label->SetValue(&value, sizeof(value), 0));

	struct Seen {
		media_node_id node = 0;
		int32 id = 0;
		float value = 0;
	};
	// Static, so that the hooks can reach it without a capture; a lambda that captures would not
	// convert to a plain function pointer.
	static Seen sSeen;
	BPrivate::SetParameterValueHooks(
		[](const media_node& node, int32 id, void* buffer, size_t* ioSize,
			bigtime_t* when) -> status_t {
			sSeen.node = node.node;
			sSeen.id = id;
			*static_cast<float*>(buffer) = 42;
			*ioSize = sizeof(float);
			*when = 7;
			return B_OK;
		},
		[](const media_node& node, int32 id, const void* buffer, size_t, bigtime_t) -> status_t {
			sSeen.node = node.node;
			sSeen.id = id;
			sSeen.value = *static_cast<const float*>(buffer);
			return B_OK;
		});
	// The hook's 42 and 7 must come back through the caller's pointers, and the hook must have
	// seen node 12 and parameter 1.
	EXPECT_EQ(B_OK, brightness->GetValue(&value, &size, &when));
	EXPECT_EQ(42, value);
	EXPECT_EQ(7, when);
	EXPECT_EQ(12, sSeen.node);
	EXPECT_EQ(1, sSeen.id);

	value = -3;
	EXPECT_EQ(B_OK, brightness->SetValue(&value, sizeof(value), 0));
	EXPECT_EQ(-3, sSeen.value);
	// Size errors are told apart: 2 bytes are too few to receive a float, while 8 bytes are not
	// the size of one.
	size = 2;
	EXPECT_EQ(B_NO_MEMORY, brightness->GetValue(&value, &size, &when));
	EXPECT_EQ(B_BAD_VALUE, brightness->SetValue(&value, 8, 0));
	// The hooks are not tied to this web, so they are taken out again to leave none behind for
	// other tests.
	BPrivate::SetParameterValueHooks(nullptr, nullptr);
}
