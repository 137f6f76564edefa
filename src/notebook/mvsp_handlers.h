#pragma once
// The handlers of the five analyses carried out by the outside program
// MVSP (stats/more/mvsp_bridge.h): PCA, PCO, CORANAL, CLUSTER and
// DIVERSITY. Each makes one page: its heading, then MVSP's listing.

void PCA1Click();
void PCO1Click();
void Corresp1Click();
void Cluster1Click();
void Diversity1Click();
