#ifndef _TAB_VIEW_H
#define _TAB_VIEW_H

#include <string>
#include <vector>

#include <View.h>

class BTabView;

// One page of a tab view: a label and the view it shows.
class BTab {
public:
	BTab(BView* contents = nullptr);
	virtual ~BTab();

	const char* Label() const;
	virtual void SetLabel(const char* label);
	bool IsSelected() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	// The contents belong to the tab view's container once the tab is
	// added; a tab not in a tab view deletes its contents with itself.
	BView* View() const;
	virtual void SetView(BView* contents);

	BTab(const BTab&) = delete;
	BTab& operator=(const BTab&) = delete;

private:
	friend class BTabView;

	std::string fLabel;
	BView* fView;
	BTabView* fTabView;
	bool fEnabled;
};


// Pages with a row of tabs along the top; a click on a tab (or Select())
// shows its page and hides the others. The tab view owns its tabs.
class BTabView : public BView {
public:
	BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
		uint32 resizingMode = B_FOLLOW_ALL,
		uint32 flags
		= B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE);
	~BTabView() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// A null tab makes one labelled with the view's name.
	virtual void AddTab(BView* target, BTab* tab = nullptr);
	virtual BTab* RemoveTab(int32 index);
	BTab* TabAt(int32 index) const;
	int32 CountTabs() const;
	int32 IndexOf(BTab* tab) const;

	virtual void Select(int32 index);
	int32 Selection() const;

	BView* ContainerView() const;
	void SetTabHeight(float height);
	float TabHeight() const;
	void SetTabWidth(button_width width);
	button_width TabWidth() const;
	virtual BRect TabFrame(int32 index) const;

private:
	void _LayoutContainer();

	std::vector<BTab*> fTabs;
	BView* fContainer;
	int32 fSelection;
	float fTabHeight;
	button_width fTabWidth;
};

#endif
