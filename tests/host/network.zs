# A network learns y = 100 x² from 21 samples on [0, 1]. The host watches
# every epoch through the event and stops the training at the 400th, then
# runs test inputs between the samples.
strict
new z ZARVO.ZarvoCtrl.1
z.ANNBPInitialize 1 1 -1 0.7 -1
z.ANNBPAddMaskLayerCount 4
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0
z.ANNBPAddOutputItem 0 0
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.05
z.ANNBPAddOutputItem 0 0.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.1
z.ANNBPAddOutputItem 0 1
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.15
z.ANNBPAddOutputItem 0 2.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.2
z.ANNBPAddOutputItem 0 4
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.25
z.ANNBPAddOutputItem 0 6.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.3
z.ANNBPAddOutputItem 0 9
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.35
z.ANNBPAddOutputItem 0 12.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.4
z.ANNBPAddOutputItem 0 16
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.45
z.ANNBPAddOutputItem 0 20.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.5
z.ANNBPAddOutputItem 0 25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.55
z.ANNBPAddOutputItem 0 30.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.6
z.ANNBPAddOutputItem 0 36
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.65
z.ANNBPAddOutputItem 0 42.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.7
z.ANNBPAddOutputItem 0 49
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.75
z.ANNBPAddOutputItem 0 56.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.8
z.ANNBPAddOutputItem 0 64
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.85
z.ANNBPAddOutputItem 0 72.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.9
z.ANNBPAddOutputItem 0 81
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 0.95
z.ANNBPAddOutputItem 0 90.25
z.ANNBPAddNewSample
z.ANNBPAddInputItem 0 1
z.ANNBPAddOutputItem 0 100
# untrained: the message, and the test output stays 0
z.ANNBPCalTestSample
z.ANNBPGetTestOutValue 0 &none
expect none == 0
on z AfterBPNeuTrainOneTime stop 400
z.ANNBPTrain
z.ANNBPSetTestInValue 0 0.33
z.ANNBPCalTestSample
z.ANNBPGetTestOutValue 0 &y33
expect y33 > 5.9
expect y33 < 15.9
z.ANNBPSetTestInValue 0 0.71
z.ANNBPCalTestSample
z.ANNBPGetTestOutValue 0 &y71
expect y71 > 45.4
expect y71 < 55.4
