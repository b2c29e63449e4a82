#pragma once
// The screens' blurred backdrop of the 3D scene. The scene only says when its picture changed
// enough for the copy to be taken again; the screens pass in the backdrop that listens
// (BoxSession::SetBackdrop). Without screens nothing happens.
namespace jamgrid {

class SceneBackdrop {
 public:
  virtual ~SceneBackdrop() = default;
  virtual void NeedUpdate() {}
};

}  // namespace jamgrid
